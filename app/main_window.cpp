#include "main_window.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QPoint>
#include <QQmlContext>
#include <QScreen>
#include <QWindow>

#include "logger.h"
#include "qml_widget.h"
#include "settings.h"
#include "startup_platform.h"

// Outside any namespace, as Qt's resource initialiser requires.
static void initSceneResources() {
    // The scenes live in a static library's resources, which only reach the program when
    // something names them.
    Q_INIT_RESOURCE(qml);
}

MainWindow::MainWindow(RunMode mode, QObject* app) : mode_(mode), app_(app) {
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    setWindowTitle("Tessaly");
    initSceneResources();
    setWindowIcon(application_icon());
    setFixedSize(650, 400);
}

MainWindow::~MainWindow() {
    savePosition();
}

void MainWindow::initialize() {
    if (mode_ == RunMode::Plugin)
        attachToOwner();
    restorePosition();
    createScene();
    updateTitle();
}

void MainWindow::attachToOwner() {
    bool valid = false;
    const qulonglong id = qEnvironmentVariable("TESSALY_PARENT_WINDOW").toULongLong(&valid);
    if (!valid || id == 0)
        return;
    owner_.reset(QWindow::fromWinId(static_cast<WId>(id)));
    if (!owner_)
        return;
    // The window system keeps a transient window above its owner and the user can no longer
    // lose it behind the editor, whose own input waits for this job.
    winId();
    windowHandle()->setTransientParent(owner_.get());
}

void MainWindow::resize(int w, int h) {
    setFixedSize(w, h);
    // Brought back from off-screen, the window was centred while it still had the frame's
    // first size: centre it again with the scene's.
    if (centred_) {
        setGeometry(centredOnPrimaryScreen(QRect(geometry().topLeft(), QSize(w, h))));
    }
}

QUrl MainWindow::sceneSource(RunMode mode) {
    switch (mode) {
        case RunMode::Installer:
            return QUrl("qrc:/qml/InstallerUI.qml");
        case RunMode::Plugin:
            return QUrl("qrc:/qml/PluginUI.qml");
        default:
            return QUrl();
    }
}

QString MainWindow::title(RunMode mode) {
    return mode == RunMode::Installer ? "Tessaly Plugin Installer" : "Tessaly Plugin";
}

QString MainWindow::positionKey(RunMode mode) {
    switch (mode) {
        case RunMode::Installer:
            return "InstallerWindowPos";
        case RunMode::Plugin:
            return "PluginWindowPos";
        default:
            return QString();
    }
}

QRect MainWindow::clampToScreens(const QRect& r) {
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect shown = screen->geometry().intersected(r);
        if (qint64(shown.width()) * shown.height() > 2500) {
            return r;
        }
    }
    // Typically after a monitor was removed: the window would open where nobody sees it.
    return centredOnPrimaryScreen(r);
}

QRect MainWindow::centredOnPrimaryScreen(const QRect& r) {
    QRect centred = r;
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        centred.moveCenter(primary->geometry().center());
    }
    return centred;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // No question asked: the label scene's Cancel takes the same road, and the plug-in
    // restores the document when it hears that the job ended without a commit.
    event->accept();
}

void MainWindow::restorePosition() {
    placed_ = true;
    Settings settings;
    const QPoint position = settings.get(positionKey(mode_), QPoint(50, 50)).toPoint();
    const QRect stored(position, size());
    const QRect placed = clampToScreens(stored);
    centred_ = placed != stored;
    setGeometry(placed);
}

void MainWindow::createScene() {
    qmlWidget_ = new QmlWidget(nullptr, this);
    qmlWidget_->rootContext()->setContextProperty("app", app_);
    qmlWidget_->setSource(sceneSource(mode_));
    setCentralWidget(qmlWidget_);
    qmlWidget_->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qmlWidget_ && event->type() == QEvent::Paint) {
        // Only the first paint matters.
        qmlWidget_->removeEventFilter(this);
        // After this paint has reached the screen: the moment the user sees the scene, which
        // is what the start-up benchmark waits for.
        QMetaObject::invokeMethod(
            this,
            [this] {
                toolbox::logstream(toolbox::log_level::information) << "Main window is shown";
                emit firstFrameShown();
            },
            Qt::QueuedConnection);
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::updateTitle() {
    setWindowTitle(title(mode_));
}

void MainWindow::savePosition() {
    // A window that never took its place (start-up failed before) would overwrite the
    // remembered place with wherever Qt put it.
    if (!placed_) {
        return;
    }
    if (isMinimized() || (windowState() & ~Qt::WindowActive) != Qt::WindowNoState) {
        return;
    }
    Settings settings;
    settings.set(positionKey(mode_), geometry().topLeft());
}
