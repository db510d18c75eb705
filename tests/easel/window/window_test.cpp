// Easel's window on Qt's minimal platform (no display; unlike the offscreen platform it does
// not leak its screen, which the sanitizer build would report): selection by click, the
// plug-ins' menus, undo, files, and repaints while a plug-in's job holds the GUI thread.
#include <gtest/gtest.h>

#include <qpa/qwindowsysteminterface.h>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include "batch.h"
#include "canvas.h"
#include "easel_host.h"
#include "main_window.h"
#include "plugin_loader.h"
#include "svg.h"

namespace easel {
namespace {

namespace host = plugin::host;

// Three squares on a 300 x 200 page: "back" and "front" overlap, "apart" stands alone.
constexpr char kDrawing[] = R"(<svg xmlns="http://www.w3.org/2000/svg" width="300pt" height="200pt"
    viewBox="0 0 300 200">
  <rect id="back" x="20" y="20" width="100" height="100" fill="#336699"/>
  <rect id="front" x="70" y="70" width="100" height="100" fill="#993366"/>
  <rect id="apart" x="200" y="20" width="60" height="60" fill="#669933"/>
</svg>)";

ArtId named(const Document& doc, const QString& name) {
    ArtId found = kNoArt;
    doc.walk([&](const Art& a) {
        if (a.name == name)
            found = a.id;
        return true;
    });
    return found;
}

QStringList selectedNames(const Document& doc) {
    QStringList names;
    for (ArtId id : doc.selection())
        names << doc.art(id)->name;
    names.sort();
    return names;
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        drawing = dir.filePath("drawing.svg");
        QFile f(drawing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kDrawing);
        f.close();
        window = std::make_unique<MainWindow>(host, &loader);
        // After the window, which installs its message boxes: the tests read the alerts.
        host.setAlertHandler(
            [this](host::AlertIcon, const QString&, const QString& text) { alerts << text; });
        QString error;
        ASSERT_TRUE(window->openFile(drawing, &error)) << error.toStdString();
        window->resize(600, 400);
    }
    void TearDown() override {
        loader.shutDown();
        window.reset();
    }

    // Where the document point (x, y) of the SVG's user space shows on the canvas.
    QPoint onCanvas(double x, double y) const {
        return window->canvas()->documentToWidget().map(QPointF(x, 200 - y)).toPoint();
    }

    QTemporaryDir dir;
    QString drawing;
    QStringList alerts;
    EaselHost host;
    PluginLoader loader{host, [](const QString&) {}};
    std::unique_ptr<MainWindow> window;
};

TEST_F(WindowTest, AClickSelectsTheTopmostArtAndShiftAddsOrTakesAway) {
    Canvas* canvas = window->canvas();
    const Document& doc = window->document();
    struct Step {
        QPointF at;  // SVG user space
        Qt::KeyboardModifiers modifiers;
        QStringList selected;
    };
    const Step steps[] = {
        {{95, 95}, Qt::NoModifier, {"front"}},  // where both overlap
        {{30, 30}, Qt::NoModifier, {"back"}},   // only the back one
        {{230, 50}, Qt::ShiftModifier, {"apart", "back"}},
        {{95, 95}, Qt::ShiftModifier, {"apart", "back", "front"}},
        {{30, 30}, Qt::ShiftModifier, {"apart", "front"}},  // already selected: taken away
        {{180, 150}, Qt::NoModifier, {}},                   // on the empty page
    };
    for (const Step& s : steps) {
        QTest::mouseClick(canvas, Qt::LeftButton, s.modifiers, onCanvas(s.at.x(), s.at.y()));
        EXPECT_EQ(selectedNames(doc), s.selected) << "at " << s.at.x() << "," << s.at.y();
    }
}

TEST_F(WindowTest, HiddenAndLockedArtIsClickedThrough) {
    window->document().art(named(window->document(), "front"))->hidden = true;
    QTest::mouseClick(window->canvas(), Qt::LeftButton, {}, onCanvas(95, 95));
    EXPECT_EQ(selectedNames(window->document()), QStringList{"back"});
    window->document().art(named(window->document(), "back"))->locked = true;
    QTest::mouseClick(window->canvas(), Qt::LeftButton, {}, onCanvas(95, 95));
    EXPECT_EQ(selectedNames(window->document()), QStringList{});
}

QAction* actionNamed(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

TEST_F(WindowTest, TheObjectMenuIsBuiltFromThePluginsItemsAndSubmenus) {
    // As the label plug-in does: an item in a host group, a group under it, items in that.
    host::MenuItemHandle parent, selection;
    host::MenuGroupHandle group;
    ASSERT_EQ(host.addMenuItem("Objects Paths", "Tessaly", 0, &parent), host::kNoError);
    ASSERT_EQ(host.addMenuGroupAsSubmenu("Tessaly Menu", 0, parent, &group), host::kNoError);
    ASSERT_EQ(host.addMenuItem("Tessaly Menu", "Make From Selection...", 0, &selection),
              host::kNoError);
    ASSERT_TRUE(loader.load(TINY_GOOD));
    // The menu is rebuilt once control is back in the event loop.
    QApplication::processEvents();

    QMenu* object = window->objectMenu();
    QAction* tessaly = actionNamed(object, "Tessaly");
    ASSERT_NE(tessaly, nullptr);
    ASSERT_NE(tessaly->menu(), nullptr);
    EXPECT_NE(actionNamed(tessaly->menu(), "Make From Selection..."), nullptr);
    window->rebuildObjectMenu();
    EXPECT_EQ(object->findChildren<QMenu*>().size(), 1) << "the old submenu outlived a rebuild";
    tessaly = actionNamed(object, "Tessaly");
    ASSERT_TRUE(tessaly && tessaly->menu());
    QAction* tiny = actionNamed(object, "Tiny Command");
    ASSERT_NE(tiny, nullptr);

    // Before the menu shows, the plug-in brings its item up to date; the tiny one alternates.
    alerts.clear();
    emit object->aboutToShow();
    EXPECT_TRUE(tiny->isEnabled());
    emit object->aboutToShow();
    EXPECT_FALSE(tiny->isEnabled());
    EXPECT_EQ(alerts, (QStringList{"update Tiny Command", "update Tiny Command"}));

    // Chosen, it runs as one command (brought up to date once more, as a menu would).
    alerts.clear();
    tiny->trigger();
    EXPECT_EQ(alerts, (QStringList{"update Tiny Command", "go Tiny Command in a command"}));
}

TEST_F(WindowTest, TheWindowStaysOpenWhileAPluginsCommandRuns) {
    ASSERT_TRUE(loader.load(TINY_GOOD));
    QApplication::processEvents();
    window->show();
    bool closedDuringJob = true;
    host.setAlertHandler([&](host::AlertIcon, const QString&, const QString& text) {
        if (text.startsWith("go "))
            closedDuringJob = window->close();
    });
    QAction* tiny = actionNamed(window->objectMenu(), "Tiny Command");
    ASSERT_NE(tiny, nullptr);
    tiny->trigger();
    EXPECT_FALSE(closedDuringJob);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->close());
}

TEST_F(WindowTest, UndoAndRedoFollowTheDocumentsCommands) {
    Document& doc = window->document();
    QAction* undo = nullptr;
    QAction* redo = nullptr;
    for (QAction* a : window->findChildren<QAction*>()) {
        if (a->text() == "&Undo")
            undo = a;
        if (a->text() == "&Redo")
            redo = a;
    }
    ASSERT_TRUE(undo && redo);
    EXPECT_FALSE(undo->isEnabled());

    const DocumentState before = doc.state();
    doc.beginCommand();
    ASSERT_EQ(doc.dispose(named(doc, "front")), host::kNoError);
    doc.endCommand();
    window->documentChanged();
    const DocumentState after = doc.state();
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());

    undo->trigger();
    EXPECT_EQ(doc.state(), before);
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_TRUE(redo->isEnabled());
    redo->trigger();
    EXPECT_EQ(doc.state(), after);
    EXPECT_EQ(named(doc, "front"), kNoArt);
}

TEST_F(WindowTest, SavedFilesOpenAgainAndFailuresKeepTheDocument) {
    Document& doc = window->document();
    doc.art(named(doc, "apart"))->name = "renamed";
    QString error;
    const QString copy = dir.filePath("copy.svg");
    ASSERT_TRUE(window->saveFile(copy, &error)) << error.toStdString();
    EXPECT_TRUE(window->fileName().endsWith("copy.svg"));
    ASSERT_TRUE(window->saveFile(dir.filePath("picture.png"), &error)) << error.toStdString();
    ASSERT_TRUE(window->saveFile(dir.filePath("picture.pdf"), &error)) << error.toStdString();
    EXPECT_FALSE(window->saveFile(dir.filePath("picture.bmp"), &error));
    EXPECT_TRUE(error.contains("picture.bmp")) << error.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("picture.bmp")));

    ASSERT_TRUE(window->openFile(drawing, &error)) << error.toStdString();
    EXPECT_NE(named(window->document(), "apart"), kNoArt);
    ASSERT_TRUE(window->openFile(copy, &error)) << error.toStdString();
    EXPECT_NE(named(window->document(), "renamed"), kNoArt);
    EXPECT_EQ(host.document(), &window->document());
    EXPECT_EQ(window->canvas()->document(), &window->document());

    EXPECT_FALSE(window->openFile(dir.filePath("missing.svg"), &error));
    EXPECT_TRUE(error.contains("missing.svg")) << error.toStdString();
    EXPECT_NE(named(window->document(), "renamed"), kNoArt);
    EXPECT_EQ(window->artboardChooser()->count(), 1);
}

TEST_F(WindowTest, AJobsRepaintsDrawTheCanvasButLeaveUserInputWaiting) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QApplication::processEvents();
    Canvas* canvas = window->canvas();
    const int painted = canvas->paintCount();

    // A click on "apart" arrives from the window system while a plug-in's job runs.
    const QPoint inWindow = canvas->mapTo(window.get(), onCanvas(230, 50));
    QWindow* handle = window->windowHandle();
    ASSERT_NE(handle, nullptr);
    const QPoint global = handle->mapToGlobal(inWindow);
    QWindowSystemInterface::handleMouseEvent(handle, inWindow, global, Qt::LeftButton,
                                             Qt::LeftButton, QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent(handle, inWindow, global, Qt::NoButton, Qt::LeftButton,
                                             QEvent::MouseButtonRelease);

    ASSERT_EQ(host.serviceRepaints(), host::kNoError);
    EXPECT_GT(canvas->paintCount(), painted);
    EXPECT_EQ(selectedNames(window->document()), QStringList{});

    EXPECT_EQ(QWindowSystemInterface::windowSystemEventsQueued(), 2);

    // Once the job is over the event loop delivers the click.
    QDeadlineTimer deadline(10000);
    while (window->document().selection().empty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(selectedNames(window->document()), QStringList{"apart"});
}

TEST_F(WindowTest, ThePluginsRedrawRepaintsAndTheArtboardChooserSwitches) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QApplication::processEvents();
    const int painted = window->canvas()->paintCount();
    ASSERT_EQ(host.redrawDocument(), host::kNoError);
    QApplication::processEvents();
    EXPECT_GT(window->canvas()->paintCount(), painted);

    Document& doc = window->document();
    doc.addArtboard("Second", Rect{0, 0, 50, 50});
    window->documentChanged();
    QComboBox* chooser = window->artboardChooser();
    ASSERT_EQ(chooser->count(), 2);
    chooser->setCurrentIndex(1);
    emit chooser->activated(1);
    EXPECT_EQ(doc.activeArtboard(), 1);
}

// Without --batch the program hands its arguments and drawings to the window.
QStringList windowFiles;
int fakeWindow(int, char**, const QStringList& files) {
    windowFiles = files;
    return 42;
}

TEST(EaselMain, StartsTheWindowWithTheDrawingsWithoutBatch) {
    char program[] = "easel";
    char drawing[] = "cup.svg";
    char* argv[] = {program, drawing, nullptr};
    EXPECT_EQ(easelMain(2, argv, fakeWindow), 42);
    EXPECT_EQ(windowFiles, QStringList{"cup.svg"});
    EXPECT_EQ(easelMain(2, argv, nullptr), kExitUsage);
}

}  // namespace
}  // namespace easel

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "minimal");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
