#include "main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTextStream>
#include <QToolBar>
#include <QWindow>

#include <algorithm>

#include "canvas.h"
#include "cup_view.h"
#include "easel_host.h"
#include "label_print.h"
#include "plugin_loader.h"
#include "preflight_dock.h"
#include "print_pdf.h"
#include "registry_stand_in.h"
#include "renderer.h"
#include "svg.h"

namespace easel {

namespace {

constexpr char kHandleProperty[] = "easelMenuItem";

}  // namespace

MainWindow::MainWindow(EaselHost& host, PluginLoader* loader, QWidget* parent)
    : QMainWindow(parent), host_(host), loader_(loader), document_(std::make_unique<Document>()) {
    canvas_ = new Canvas(this);
    canvas_->setDocument(document_.get());
    setCentralWidget(canvas_);
    host_.setDocument(document_.get());

    QMenu* file = menuBar()->addMenu(tr("&File"));
    QAction* open = file->addAction(tr("&Open..."), this, &MainWindow::openFromDialog);
    open->setShortcut(QKeySequence::Open);
    QAction* save = file->addAction(tr("&Save"), this, &MainWindow::save);
    save->setShortcut(QKeySequence::Save);
    QAction* saveAs = file->addAction(tr("Save &As..."), this, &MainWindow::saveFromDialog);
    saveAs->setShortcut(QKeySequence::SaveAs);
    file->addSeparator();
    QAction* quit = file->addAction(tr("&Quit"), this, &QWidget::close);
    quit->setShortcut(QKeySequence::Quit);

    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    undo_ = edit->addAction(tr("&Undo"), this, &MainWindow::undo);
    undo_->setShortcut(QKeySequence::Undo);
    redo_ = edit->addAction(tr("&Redo"), this, &MainWindow::redo);
    redo_->setShortcut(QKeySequence::Redo);

    QMenu* view = menuBar()->addMenu(tr("&View"));
    QAction* zoomIn = view->addAction(tr("Zoom &In"), canvas_, &Canvas::zoomIn);
    zoomIn->setShortcuts({QKeySequence::ZoomIn, QKeySequence(Qt::CTRL + Qt::Key_Equal)});
    QAction* zoomOut = view->addAction(tr("Zoom &Out"), canvas_, &Canvas::zoomOut);
    zoomOut->setShortcut(QKeySequence::ZoomOut);
    QAction* fit = view->addAction(tr("&Fit in Window"), canvas_, &Canvas::fitToWindow);
    fit->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_0));
    QAction* actual = view->addAction(tr("&Actual Size"), canvas_, &Canvas::actualSize);
    actual->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_1));
    view->addSeparator();
    view->addAction(tr("On the Cup..."), this, &MainWindow::showOnTheCup);

    objectMenu_ = menuBar()->addMenu(tr("&Object"));

    QToolBar* bar = addToolBar(tr("Artboards"));
    bar->setMovable(false);
    bar->addWidget(new QLabel(tr("Artboard: "), bar));
    artboards_ = new QComboBox(bar);
    artboards_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    bar->addWidget(artboards_);
    bar->addSeparator();
    cutLine_ = new QCheckBox(tr("Cut line"), bar);
    cutLine_->setToolTip(tr("Add the label's cut line (layer \"CutContour\") after a job"));
    bar->addWidget(cutLine_);
    preflight_ = new PreflightDock(this);
    addDockWidget(Qt::BottomDockWidgetArea, preflight_);
    preflight_->hide();
    connect(artboards_, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        if (index >= 0 && index < static_cast<int>(document_->artboards().size())) {
            document_->setActiveArtboard(index);
            canvas_->selectionChanged();
        }
    });

    // Only meshes change while a plug-in's job redraws; the canvas checks which.
    connect(&host_, &EaselHost::redrawRequested, canvas_, &Canvas::meshesChanged);
    connect(&host_, &EaselHost::menusChanged, this, &MainWindow::menusChanged);

    host_.setAlertHandler(
        [this](plugin::host::AlertIcon icon, const QString& caption, const QString& text) {
            QMessageBox box(icon == plugin::host::AlertIcon::Critical ? QMessageBox::Critical
                                                                      : QMessageBox::Information,
                            caption, text, QMessageBox::Ok, this);
            box.exec();
        });
    // The plug-in's progress loop keeps the job's main-thread calls flowing while the job runs
    // and asks for repaints while it waits. The window paints what changed (nothing, when
    // nothing did) and follows its size; the user's input meets the job's event filter and is
    // dropped, since a click or a command now would change the document under the running job,
    // and replayed afterwards it would act on a document the user no longer sees.
    host_.setRepaintHandler([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
    host_.setMainWindow(static_cast<plugin::host::NativeWindow>(winId()));

    rebuildObjectMenu();
    documentChanged();
    resize(900, 700);
}

MainWindow::~MainWindow() {
    host_.setRepaintHandler({});
    host_.setAlertHandler({});
    host_.setMainWindow(plugin::host::kNoWindow);
    host_.setDocument(nullptr);
    canvas_->setDocument(nullptr);
}

bool MainWindow::openFile(const QString& path, QString* error) {
    auto opened = std::make_unique<Document>();
    QStringList warnings;
    if (!readSvgFile(path, opened.get(), error, &warnings))
        return false;
    openWarnings_ = warnings;
    // The host and the canvas move to the new document before the old one goes.
    host_.setDocument(opened.get());
    canvas_->setDocument(opened.get());
    document_ = std::move(opened);
    file_ = QFileInfo(path).absoluteFilePath();
    savedMark_ = document_->historyMark();
    documentChanged();
    return true;
}

bool MainWindow::saveFile(const QString& path, QString* error) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("svg")) {
        if (!writeSvgFile(*document_, path, error))
            return false;
        file_ = QFileInfo(path).absoluteFilePath();
        savedMark_ = document_->historyMark();
        updateTitle();
        return true;
    }
    if (suffix == QLatin1String("png"))
        return writePngFile(*document_, outputArea(*document_), 72, path, error);
    if (suffix == QLatin1String("pdf"))
        return writePdfFile(*document_, outputArea(*document_), path, error);
    *error = tr("Cannot save %1: choose a name ending in .svg, .png or .pdf")
                 .arg(QDir::toNativeSeparators(path));
    return false;
}

bool MainWindow::isModified() const {
    return document_->historyMark() != savedMark_;
}

bool MainWindow::save() {
    if (file_.isEmpty() || QFileInfo(file_).suffix().toLower() != QLatin1String("svg"))
        return saveFromDialog();
    QString error;
    if (saveFile(file_, &error))
        return true;
    showError(error);
    return false;
}

bool MainWindow::maybeSave() {
    if (!isModified())
        return true;
    const QString name = file_.isEmpty() ? tr("Untitled") : QFileInfo(file_).fileName();
    QMessageBox box(QMessageBox::Warning, tr("Easel"),
                    tr("Save the changes to %1 before closing it?").arg(name),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setInformativeText(tr("Your changes will be lost if you don't save them."));
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
        case QMessageBox::Save:
            return save();
        case QMessageBox::Discard:
            return true;
        default:
            return false;
    }
}

void MainWindow::undo() {
    if (document_->undo())
        documentChanged();
}

void MainWindow::redo() {
    if (document_->redo())
        documentChanged();
}

void MainWindow::documentChanged() {
    undo_->setEnabled(document_->canUndo());
    redo_->setEnabled(document_->canRedo());
    artboards_->clear();
    const auto& boards = document_->artboards();
    for (int k = 0; k < static_cast<int>(boards.size()); ++k) {
        artboards_->addItem(boards[k].name.isEmpty()
                                ? tr("Artboard %1").arg(k + 1)
                                : QStringLiteral("%1 %2").arg(k + 1).arg(boards[k].name));
    }
    artboards_->setCurrentIndex(document_->activeArtboard());
    artboards_->setEnabled(!boards.empty());
    updateTitle();
    canvas_->documentChanged();
    if (cupDialog_)
        cupDialog_->documentChanged();
}

void MainWindow::showOnTheCup() {
    if (!cupDialog_) {
        cupDialog_ = new CupDialog([this]() -> const Document* { return document_.get(); }, this);
        // The plug-in's live preview redraws through the host; the view follows it, and the
        // label the user clicks on the canvas.
        connect(&host_, &EaselHost::redrawRequested, cupDialog_, &CupDialog::documentChanged);
        connect(canvas_, &Canvas::selectionClicked, cupDialog_, &CupDialog::documentChanged);
    }
    cupDialog_->show();
    cupDialog_->raise();
    cupDialog_->activateWindow();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A close request is no user input, so it arrives while a plug-in's progress loop runs;
    // the job holds the document and the host, and ends only through its own window. The
    // request is refused there and then, so nothing is left to act on once the job is over.
    if (jobRunning_) {
        event->ignore();
        if (!busyBox_) {
            busyBox_ = new QMessageBox(
                QMessageBox::Information, tr("Easel"),
                tr("A plug-in is working on this drawing. Finish or cancel it in its own window "
                   "first, then close Easel."),
                QMessageBox::Ok, this);
        }
        // Shown without a loop of its own: the job's loop keeps running underneath.
        busyBox_->show();
        busyBox_->raise();
        return;
    }
    if (!maybeSave()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (!jobRunning_)
        return false;
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::InputMethod:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonDblClick:
            break;
        default:
            return false;
    }
    // Input to this window (its widgets, its menus) is dropped; the plug-in's own message
    // boxes, shown during the job, still take theirs.
    if (event->type() == QEvent::Shortcut)
        return true;
    if (auto* window = qobject_cast<QWindow*>(watched))
        return window == windowHandle();
    if (auto* widget = qobject_cast<QWidget*>(watched))
        return widget->window() == this || qobject_cast<QMenu*>(widget->window()) != nullptr;
    return false;
}

void MainWindow::runJob(plugin::host::MenuItemHandle handle) {
    if (!loader_ || jobRunning_)
        return;
    jobRunning_ = true;
    const std::set<ArtId> before = print::labelEnvelopes(*document_);
    qApp->installEventFilter(this);
    loader_->runMenuItem(handle);
    qApp->removeEventFilter(this);
    jobRunning_ = false;
    if (busyBox_)
        busyBox_->hide();
    if (cutLine_->isChecked())
        print::addCutLinesToNewLabels(*document_, before);
    showPreflight(before);
    // The job may take the document through many states; the window shows the last.
    documentChanged();
    // The label window had the focus; it goes back to the drawing.
    raise();
    activateWindow();
}

void MainWindow::showPreflight(const std::set<ArtId>& before) {
    const std::set<ArtId> now = print::labelEnvelopes(*document_);
    const bool newLabel = std::any_of(now.begin(), now.end(), [&](ArtId id) {
        return !before.count(id) && print::labelCone(*document_, id).has_value();
    });
    if (newLabel)
        preflight_->showFindings(preflightNewLabels(*document_, before));
}

void MainWindow::updateTitle() {
    // "[*]" is where Qt puts the modified mark.
    setWindowTitle(file_.isEmpty() ? tr("Untitled[*] - Easel")
                                   : tr("%1[*] - Easel").arg(QFileInfo(file_).fileName()));
    setWindowModified(isModified());
}

// The menus' shape: what rebuilding would change. Enabling or disabling an item leaves it.
QStringList MainWindow::menuShape() const {
    QStringList shape;
    for (const EaselHost::MenuGroup& group : host_.menuGroups())
        shape << QStringLiteral("group %1 %2").arg(group.name).arg(group.parent.value());
    for (const EaselHost::MenuItem& item : host_.menuItems())
        shape
            << QStringLiteral("item %1 %2 %3").arg(item.handle.value()).arg(item.group, item.text);
    return shape;
}

void MainWindow::menusChanged() {
    if (menuShape() == builtShape_) {
        updateMenuStates(objectMenu_, false);
        return;
    }
    // Items are enabled while their menu is about to show, and added while a plug-in runs,
    // perhaps from the very action being triggered: the menu is rebuilt once control is back
    // in the event loop, never under a menu or action that is in use.
    if (!rebuildPending_) {
        rebuildPending_ = true;
        QMetaObject::invokeMethod(this, &MainWindow::rebuildObjectMenu, Qt::QueuedConnection);
    }
}

void MainWindow::rebuildObjectMenu() {
    rebuildPending_ = false;
    builtShape_ = menuShape();
    // The submenus belong to the menu, not to their actions, which clear() deletes.
    const auto submenus = objectMenu_->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly);
    objectMenu_->clear();
    qDeleteAll(submenus);
    for (const EaselHost::MenuGroup& group : host_.menuGroups()) {
        if (!group.parent.valid())
            fillMenu(objectMenu_, group.name);
    }
    objectMenu_->menuAction()->setEnabled(!objectMenu_->isEmpty());
}

void MainWindow::fillMenu(QMenu* menu, const QString& group) {
    if (!menu->property("easelUpdates").toBool()) {
        menu->setProperty("easelUpdates", true);
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { updateMenuStates(menu, true); });
    }
    for (const EaselHost::MenuItem& item : host_.menuItems()) {
        if (item.group != group)
            continue;
        // An item that is the parent of a group shows that group as its submenu.
        const EaselHost::MenuGroup* submenu = nullptr;
        for (const EaselHost::MenuGroup& g : host_.menuGroups())
            if (g.parent == item.handle)
                submenu = &g;
        if (submenu) {
            QMenu* sub = menu->addMenu(item.text);
            fillMenu(sub, submenu->name);
            continue;
        }
        QAction* action = menu->addAction(item.text);
        action->setProperty(kHandleProperty, QVariant::fromValue<qulonglong>(item.handle.value()));
        action->setEnabled(item.enabled);
        const plugin::host::MenuItemHandle handle = item.handle;
        connect(action, &QAction::triggered, this, [this, handle] { runJob(handle); });
    }
}

void MainWindow::updateMenuStates(QMenu* menu, bool askPlugins) {
    if (askPlugins && loader_)
        loader_->updateMenus();
    for (QAction* action : menu->actions()) {
        if (action->menu()) {
            updateMenuStates(action->menu(), false);
            continue;
        }
        const QVariant handle = action->property(kHandleProperty);
        if (!handle.isValid())
            continue;
        const EaselHost::MenuItem* item =
            host_.menuItem(plugin::host::MenuItemHandle(handle.toULongLong()));
        action->setEnabled(item != nullptr && item->enabled);
    }
}

void MainWindow::openFromDialog() {
    if (!maybeSave())
        return;
    const QString path = QFileDialog::getOpenFileName(this, tr("Open"), QFileInfo(file_).path(),
                                                      tr("SVG drawings (*.svg)"));
    if (path.isEmpty())
        return;
    QString error;
    if (!openFile(path, &error))
        showError(error);
    else
        showOpenWarnings();
}

void MainWindow::showOpenWarnings() {
    if (openWarnings_.isEmpty())
        return;
    auto* box = new QMessageBox(QMessageBox::Warning, tr("Easel"),
                                tr("Parts of this drawing are kept but not fully handled:"),
                                QMessageBox::Ok, this);
    box->setInformativeText(openWarnings_.join('\n'));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

bool MainWindow::saveFromDialog() {
    const QString path =
        QFileDialog::getSaveFileName(this, tr("Save As"), file_,
                                     tr("SVG drawing (*.svg);;PNG picture of the artboard "
                                        "(*.png);;PDF of the artboard (*.pdf)"));
    if (path.isEmpty())
        return false;
    QString error;
    if (!saveFile(path, &error)) {
        showError(error);
        return false;
    }
    return true;
}

void MainWindow::showError(const QString& text) {
    QMessageBox::critical(this, tr("Easel"), text);
}

int runWindow(int argc, char** argv, const QStringList& files) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Easel"));
    QTextStream err(stderr);
    // Easel plays an installed editor: Tessaly's installer finds it through its uninstall
    // entry, as it finds the real editor on Windows.
    if (!registerEasel(QCoreApplication::applicationDirPath(), majorVersionSetting()))
        err << "easel: could not register in " << registryStandInFile() << Qt::endl;

    EaselHost host;
    host.setMajorVersion(majorVersionSetting());
    int status = 0;
    {
        PluginLoader loader(host);
        MainWindow window(host, &loader);
        loader.loadFolder(QDir(QCoreApplication::applicationDirPath()).filePath("Plug-ins"));
        if (files.size() > 1)
            err << "easel: opens one drawing at a time; opening " << files.first() << Qt::endl;
        if (!files.isEmpty()) {
            QString error;
            if (!window.openFile(files.first(), &error)) {
                err << "easel: " << error << Qt::endl;
                QMessageBox::critical(&window, QObject::tr("Easel"), error);
            }
            for (const QString& w : window.openWarnings())
                err << "easel: warning: " << w << Qt::endl;
            window.show();
            window.showOpenWarnings();
        }
        window.show();
        status = app.exec();
        // Plug-ins shut down while the window, their alerts' parent, is still there.
        loader.shutDown();
    }
    return status;
}

}  // namespace easel
