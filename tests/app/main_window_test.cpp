// The main window: title, scene and settings key by run mode, its fixed size, where it opens
// and what it remembers, and how it ends the run. The label window runs its real scene
// against the real controller, talking to a fake plug-in.

#include "main_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include <QGuiApplication>
#include <QPoint>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "app_controller.h"
#include "case_name.h"
#include "command_line.h"
#include "fake_plugin.h"
#include "qml_scene.h"
#include "qml_widget.h"
#include "settings.h"

namespace {

using tessaly::test::FakePlugin;
using tessaly::test::findItem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The reference rectangle for the centring and clamping checks below.
QRect primaryScreen() {
    return QGuiApplication::primaryScreen()->geometry();
}

// Runs the event loop until something ends it, for at most 10 s; returns its exit code, or 99
// when the deadline ended it.
int runLoop() {
    bool timedOut = false;
    // A local timer, so it stops when runLoop returns and cannot end a later test's loop.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&] {
        timedOut = true;
        QCoreApplication::exit(99);
    });
    // 10000 ms; a loop still running then ends with 99, which no test expects.
    deadline.start(10000);
    const int code = QCoreApplication::exec();
    return timedOut ? 99 : code;
}

struct ModeCase {
    const char* name;
    RunMode mode;
    const char* scene;
    const char* title;
    const char* key;
};

void PrintTo(const ModeCase& c, std::ostream* out) {
    *out << c.name;
}

class WindowMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(WindowMode, ChoosesSceneTitleAndPositionKey) {
    const ModeCase& c = GetParam();
    // For the two modes without a scene the expected URL is QUrl(""), an empty URL, with an empty
    // position key and the plain title.
    EXPECT_EQ(MainWindow::sceneSource(c.mode), QUrl(c.scene));
    EXPECT_EQ(MainWindow::title(c.mode), c.title);
    EXPECT_EQ(MainWindow::positionKey(c.mode), c.key);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, WindowMode,
    ::testing::Values(ModeCase{"installer", RunMode::Installer, "qrc:/qml/InstallerUI.qml",
                               "Tessaly Plugin Installer", "InstallerWindowPos"},
                      ModeCase{"plugin", RunMode::Plugin, "qrc:/qml/PluginUI.qml", "Tessaly Plugin",
                               "PluginWindowPos"},
                      ModeCase{"installer_child", RunMode::InstallerCommandLine, "",
                               "Tessaly Plugin", ""},
                      ModeCase{"unset", RunMode::Unset, "", "Tessaly Plugin", ""}),
    tessaly::test::caseName);

// Settings in a folder of the test's own; the label mode on the command line; a controller
// talking to a fake plug-in whose artwork is 314.15 x 100 pt in millimetres.
class LabelWindow : public ::testing::Test {
protected:
    LabelWindow() {
        // Points user-scope native settings at the temporary folder so stored window positions
        // never touch the real ones and start empty each test.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        // Naming a pipe selects the label run: the window then shows "Tessaly Plugin" and uses
        // PluginWindowPos, while a run without it opens the installer scene.
        CommandLine::instance().parse({"Tessaly", "--pipe=tessaly_pipe_test"});
    }

    // The controller's window, placed, with its scene loaded.
    MainWindow& openWindow() {
        // Kept as a shared pointer so a test can drop the last reference and see what destruction
        // stores.
        window = controller.mainWindow();
        window->initialize();
        return *window;
    }

    QQuickItem* item(const char* name) {
        // The expectation names the missing item, but nullptr is still returned to the caller.
        QQuickItem* found = findItem(window->qmlWidget()->rootObject(), name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Reads through a fresh Settings object, so it sees only what was written to the temporary
    // folder; a missing key gives a null QVariant.
    static QVariant stored(const char* key) { return Settings().get(key, QVariant()); }

    // Reduces the fake plug-in's recorded requests to their kinds so the order of request types
    // can be matched.
    std::vector<fxpipe::Bottle_Request::DataCase> kinds() const {
        std::vector<fxpipe::Bottle_Request::DataCase> result;
        for (const fxpipe::Bottle_Request& r : plugin->requests()) {
            result.push_back(r.data_case());
        }
        return result;
    }

    // Any QML warning collected during the test makes it fail.
    void TearDown() override { EXPECT_EQ(warnings.text(), ""); }

    QTemporaryDir settingsDir;
    std::shared_ptr<FakePlugin> plugin =
        std::make_shared<FakePlugin>(tessaly::test::sensiblePlugin(314.15));
    AppController controller{plugin};
    std::shared_ptr<MainWindow> window;
    tessaly::test::QmlWarnings warnings;
};

// Before initialize the window is a 650 x 400 fixed-size dialog frame titled "Tessaly" with no
// menu bar, and the controller hands out this same window.
TEST_F(LabelWindow, IsAFixedSizeDialogFrameUntilItsSceneSizesIt) {
    MainWindow& w = *controller.mainWindow();
    EXPECT_EQ(w.windowTitle(), "Tessaly");
    EXPECT_EQ(w.minimumSize(), QSize(650, 400));
    EXPECT_EQ(w.maximumSize(), QSize(650, 400));
    EXPECT_EQ(w.windowFlags(), Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                                   Qt::WindowSystemMenuHint | Qt::CustomizeWindowHint |
                                   Qt::WindowCloseButtonHint);
    EXPECT_EQ(w.menuWidget(), nullptr);
    EXPECT_EQ(controller.window(), &w) << "one window for the run";
}

// With nothing stored the window opens at (50, 50), and loading the scene replaces the frame's
// fixed size with 600 x 520; the root item takes that size once shown.
TEST_F(LabelWindow, FirstRunOpensAt50x50AndTakesTheSceneSize) {
    MainWindow& w = openWindow();

    EXPECT_EQ(w.windowTitle(), "Tessaly Plugin");
    EXPECT_EQ(w.geometry().topLeft(), QPoint(50, 50));
    EXPECT_EQ(w.minimumSize(), QSize(600, 520));
    EXPECT_EQ(w.maximumSize(), QSize(600, 520));
    EXPECT_EQ(w.centralWidget(), w.qmlWidget());
    EXPECT_EQ(w.qmlWidget()->status(), QQuickWidget::Ready);
    w.show();
    EXPECT_EQ(w.qmlWidget()->rootObject()->size(), QSizeF(600, 520));
}

TEST(OwnerWindow, TheLabelWindowIsATransientOfTheHostWindowThePlugInNames) {
    // Only a real window system keeps one window above another: an X server of the test's own.
    const QString xvfbRun = QStandardPaths::findExecutable("xvfb-run");
    if (xvfbRun.isEmpty() || QStandardPaths::findExecutable("xprop").isEmpty())
        GTEST_SKIP() << "needs xvfb-run and xprop (scripts/setup installs them)";
    QProcess peer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removed so the peer uses the X server xvfb-run starts, not the platform the test itself runs
    // on.
    env.remove("QT_QPA_PLATFORM");
    peer.setProcessEnvironment(env);
    peer.setProcessChannelMode(QProcess::MergedChannels);
    // "-a" picks a free display number; the peer's exit code is the verdict and its merged output
    // is printed on failure.
    peer.start(xvfbRun, {"-a", "-s", "-screen 0 1024x768x24", OWNER_WINDOW_PEER});
    ASSERT_TRUE(peer.waitForFinished(60000)) << "the peer did not end in time";
    const QString output = QString::fromLocal8Bit(peer.readAll());
    EXPECT_EQ(peer.exitCode(), 0) << output.toStdString();
}

TEST_F(LabelWindow, WithoutAUsableHostWindowStandsAlone) {
    // An empty, zero or non-numeric host window id must leave the window without an owner or
    // transient parent.
    for (const char* value : {"", "0", "not-a-window"}) {
        qputenv("TESSALY_PARENT_WINDOW", value);
        auto w = std::make_shared<MainWindow>(RunMode::Plugin, &controller);
        w->initialize();
        EXPECT_EQ(w->ownerWindow(), nullptr) << value;
        // The handle may not exist yet on a window never shown, so either case passes.
        EXPECT_TRUE(!w->windowHandle() || !w->windowHandle()->transientParent()) << value;
    }
    // Cleared so later tests run without a host window id.
    qunsetenv("TESSALY_PARENT_WINDOW");
}

struct PlacementCase {
    const char* name;
    QVariant stored;     // null: nothing stored
    bool expectCentred;  // else it opens at the stored point
};

void PrintTo(const PlacementCase& c, std::ostream* out) {
    *out << c.name;
}

class Placement : public LabelWindow, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(Placement, OpensWhereItWasUnlessNoScreenShowsIt) {
    const PlacementCase& c = GetParam();
    // Written before openWindow so initialize reads it when placing the window.
    if (!c.stored.isNull()) {
        Settings().set("PluginWindowPos", c.stored);
    }
    MainWindow& w = openWindow();
    if (c.expectCentred) {
        // Centred with the size the scene gave it, not the frame's first 650 x 400.
        EXPECT_EQ(w.size(), QSize(600, 520));
        const QPoint offCentre = w.geometry().center() - primaryScreen().center();
        // Allows one pixel of integer rounding between the two centres.
        EXPECT_LE(offCentre.manhattanLength(), 1) << offCentre.x() << ", " << offCentre.y();
    } else {
        EXPECT_EQ(w.geometry().topLeft(), c.stored.toPoint());
    }
}

// A string read as a point gives (0, 0), which lies on screen, so that case opens at the origin
// rather than centred.
INSTANTIATE_TEST_SUITE_P(
    Stored, Placement,
    ::testing::Values(PlacementCase{"elsewhere_on_screen", QPoint(120, 80), false},
                      PlacementCase{"far_off_every_screen", QPoint(-3000, -3000), true},
                      PlacementCase{"not_a_point_reads_as_origin", QString("garbage"), false}),
    tessaly::test::caseName);

TEST(ClampToScreens, KeepsARectangleOnlyWhenMoreThan2500SquarePixelsShow) {
    const QRect screen = primaryScreen();
    const QSize size(650, 400);
    // Hanging over the bottom-right corner by 50 x 50 and by 51 x 50.
    const QRect fifty(screen.bottomRight() - QPoint(49, 49), size);
    // One pixel further left it shows 51 x 50 = 2550 square pixels and is returned unchanged.
    const QRect fiftyOne(screen.bottomRight() - QPoint(50, 49), size);

    const QRect moved = MainWindow::clampToScreens(fifty);
    EXPECT_EQ(moved.size(), size);
    EXPECT_EQ(moved.center(), screen.center());
    EXPECT_EQ(MainWindow::clampToScreens(fiftyOne), fiftyOne);
}

TEST_F(LabelWindow, RemembersItsPositionUnderItsOwnKeyWhenDestroyed) {
    // Set first so the test can show the label window leaves the installer's key alone.
    Settings().set("InstallerWindowPos", QPoint(60, 100));
    openWindow().move(140, 90);
    window->show();
    // Read after show, since showing can shift the window from where move put it.
    const QPoint where = window->geometry().topLeft();
    controller.shutdown();
    // Dropping the last reference after shutdown destroys the window, which stores its position.
    window.reset();  // the last reference

    EXPECT_EQ(stored("PluginWindowPos").toPoint(), where);
    EXPECT_EQ(stored("InstallerWindowPos").toPoint(), QPoint(60, 100));

    // The next run opens it there.
    AppController next(plugin);
    // A new controller with the same settings reopens the window at the stored point.
    std::shared_ptr<MainWindow> again = next.mainWindow();
    again->initialize();
    EXPECT_EQ(again->geometry().topLeft(), where);
}

TEST_F(LabelWindow, TheInstallerWindowKeepsItsOwnPositionAndShowsItsScene) {
    // The scene looks for the installations as it loads: in a registry of the test's own.
    qputenv("TESSALY_REGISTRY", settingsDir.filePath("registry.ini").toLocal8Bit());
    Settings().set("PluginWindowPos", QPoint(120, 80));
    Settings().set("InstallerWindowPos", QPoint(60, 100));
    {
        MainWindow installer(RunMode::Installer, &controller);
        installer.initialize();
        EXPECT_EQ(installer.windowTitle(), "Tessaly Plugin Installer");
        EXPECT_EQ(installer.geometry().topLeft(), QPoint(60, 100));
        QQuickItem* title = findItem(installer.qmlWidget()->rootObject(), "selectorTitle");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->property("text").toString(), "Tessaly Plugin Installer");
        installer.move(70, 110);
    }
    qunsetenv("TESSALY_REGISTRY");
    EXPECT_EQ(stored("InstallerWindowPos").toPoint(), QPoint(70, 110));
    EXPECT_EQ(stored("PluginWindowPos").toPoint(), QPoint(120, 80));
}

TEST_F(LabelWindow, TheInstallerWindowBroughtBackFromOffScreenIsCentred) {
    qputenv("TESSALY_REGISTRY", settingsDir.filePath("registry.ini").toLocal8Bit());
    Settings().set("InstallerWindowPos", QPoint(-3000, -3000));
    // Without a pipe the controller builds the installer window, whose scene sizes it to 800 x
    // 500.
    CommandLine::instance().parse({"Tessaly"});
    {
        // The scene sizes the controller's window, so the controller must be the installer's.
        AppController installerController(plugin);
        std::shared_ptr<MainWindow> installer = installerController.mainWindow();
        // The stored point is off every screen, so the window is centred using its scene size.
        installer->initialize();
        EXPECT_EQ(installer->size(), QSize(800, 500));
        const QPoint offCentre = installer->geometry().center() - primaryScreen().center();
        EXPECT_LE(offCentre.manhattanLength(), 1) << offCentre.x() << ", " << offCentre.y();
        installerController.shutdown();
    }
    qunsetenv("TESSALY_REGISTRY");
}

TEST_F(LabelWindow, HasTheProductIconOnItsTitleBar) {
    const QIcon icon = controller.mainWindow()->windowIcon();
    ASSERT_FALSE(icon.isNull());
    // The icon must actually render at 32 x 32, not just be set.
    EXPECT_FALSE(icon.pixmap(32, 32).isNull());
}

TEST_F(LabelWindow, AMinimisedOrMaximisedOrNeverPlacedWindowLeavesThePositionAlone) {
    Settings().set("PluginWindowPos", QPoint(120, 80));
    // Each window is moved to (400, 300) but destroyed while minimised or maximised, so the stored
    // (120, 80) must survive.
    for (Qt::WindowState state : {Qt::WindowMinimized, Qt::WindowMaximized}) {
        auto w = std::make_unique<MainWindow>(RunMode::Plugin, &controller);
        w->initialize();
        w->move(400, 300);
        w->show();
        w->setWindowState(state);
        w.reset();
        EXPECT_EQ(stored("PluginWindowPos").toPoint(), QPoint(120, 80)) << state;
    }
    // Start-up failed between making the window and placing it.
    { MainWindow unplaced(RunMode::Plugin, &controller); }
    EXPECT_EQ(stored("PluginWindowPos").toPoint(), QPoint(120, 80));
}

TEST_F(LabelWindow, TheCloseButtonEndsTheRunWithoutAQuestion) {
    openWindow().show();
    // Queued with a zero delay so the close happens inside the running loop; a question dialog
    // would keep the loop going until the deadline's 99.
    QTimer::singleShot(0, window.get(), [this] { window->close(); });
    EXPECT_EQ(runLoop(), 0);

    // What the end of the run then does: the plug-in hears the close line, and the window is
    // destroyed with its position stored.
    const QPoint where = window->geometry().topLeft();
    // A weak pointer shows whether anything besides this test still holds the window after
    // shutdown.
    std::weak_ptr<MainWindow> gone = window;
    window.reset();
    controller.shutdown();
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(stored("PluginWindowPos").toPoint(), where);
    // Only the start-up info and params requests were sent; closing sends a raw close line instead
    // of a request.
    EXPECT_THAT(kinds(),
                ElementsAre(fxpipe::Bottle_Request::kInfo, fxpipe::Bottle_Request::kParams));
    EXPECT_EQ(plugin->received().back(), fxpipe::kCloseLine);
}

// The label job through the window: the real scene and controller, a fake plug-in.
TEST_F(LabelWindow, AsksForTheArtworkAndPreviewsTheStartingConeBeforeItShows) {
    MainWindow& w = openWindow();
    // The info and params requests are already answered before the window is shown.
    EXPECT_FALSE(w.isVisible());
    EXPECT_THAT(kinds(),
                ElementsAre(fxpipe::Bottle_Request::kInfo, fxpipe::Bottle_Request::kParams));

    QQuickItem* top = findItem(item("topDiameter"), "numberInput");
    QQuickItem* bottom = findItem(item("bottomDiameter"), "numberInput");
    // 120 pt × 25.4 / 72 = 42.333 mm; the bottom's 100 pt is 35.278 mm and the artwork's 314.15 pt
    // width is 110.825 mm.
    EXPECT_EQ(top->property("text").toString(), "42.333");  // 120 pt
    EXPECT_EQ(bottom->property("text").toString(), "35.278");
    EXPECT_EQ(item("widthValue")->property("text").toString(), "110.825");
    EXPECT_EQ(item("widthUnit")->property("text").toString(), "mm");
    EXPECT_EQ(item("labelType")->property("text").toString(), "Conical");
}

TEST_F(LabelWindow, ATypedDiameterReachesThePluginInPoints) {
    MainWindow& w = openWindow();
    ASSERT_TRUE(tessaly::test::showActive(*w.qmlWidget()));
    tessaly::test::typeInto(*w.qmlWidget(), findItem(item("topDiameter"), "numberInput"), "80");
    // Return commits the typed value, sending a third request after info and params.
    QTest::keyClick(w.qmlWidget(), Qt::Key_Return);

    const std::vector<fxpipe::Bottle_Request> requests = plugin->requests();
    ASSERT_EQ(requests.size(), 3u);
    // The typed 80 mm becomes 80 / (25.4 / 72) ≈ 226.77 pt, while the bottom keeps its starting
    // 100 pt.
    EXPECT_DOUBLE_EQ(requests[2].params().diametertop(), 80 / (25.4 / 72));
    EXPECT_DOUBLE_EQ(requests[2].params().diameterbottom(), 100.0);
    // The answer is on display in millimetres: the fake wraps the wider diameter, 80 mm.
    EXPECT_EQ(item("circumference")->property("text").toString(),
              QString("%1").arg(3.14159265358979 * 80));
}

TEST_F(LabelWindow, CommitTellsThePluginAndEndsTheRun) {
    MainWindow& w = openWindow();
    ASSERT_TRUE(tessaly::test::showActive(*w.qmlWidget()));
    tessaly::test::click(*w.qmlWidget(), item("commitButton"));

    // The done request is sent on the click and the run then ends with code 0.
    EXPECT_EQ(runLoop(), 0);
    EXPECT_THAT(kinds(), ElementsAre(fxpipe::Bottle_Request::kInfo, fxpipe::Bottle_Request::kParams,
                                     fxpipe::Bottle_Request::kDone));
    // Commit is sent as a done request with accept set.
    EXPECT_TRUE(plugin->requests().back().done().accept());
}

TEST_F(LabelWindow, ACommitThePluginDoesNotConfirmLeavesTheWindowOpenWithTheError) {
    auto good = tessaly::test::sensiblePlugin(314.15);
    // Wraps the sensible plug-in so only the done request fails, with a pipe error as its message.
    plugin->setHandler([good](const fxpipe::Bottle_Request& request) -> std::string {
        if (request.data_case() == fxpipe::Bottle_Request::kDone) {
            throw std::runtime_error("receive_MessageFromServer:Broken pipe");
        }
        return good(request);
    });
    MainWindow& w = openWindow();
    ASSERT_TRUE(tessaly::test::showActive(*w.qmlWidget()));
    tessaly::test::click(*w.qmlWidget(), item("commitButton"));

    // The window stays open and shows the fixed support message followed by the thrown message.
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(item("statusCaption")->property("text").toString(), "Error");
    EXPECT_THAT(item("errorText")->property("text").toString().toStdString(),
                HasSubstr("Error sending data to Illustrator. Something is very wrong here, "
                          "please contact support for help.\n\nreceive_MessageFromServer:"
                          "Broken pipe"));
}

}  // namespace
