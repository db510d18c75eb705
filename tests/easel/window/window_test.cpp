// Easel's window on Qt's minimal platform (no display; unlike the offscreen platform it does
// not leak its screen, which the sanitizer build would report): selection by click, the
// plug-ins' menus, undo, files, and repaints while a plug-in's job holds the GUI thread.
#include <gtest/gtest.h>

#include <qpa/qwindowsysteminterface.h>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>

#include "batch.h"
#include "canvas.h"
#include "cone_record.h"
#include "easel_host.h"
#include "find_action.h"
#include "full_disk.h"
#include "label_print.h"
#include "main_window.h"
#include "plugin_loader.h"
#include "preflight_dock.h"
#include "svg.h"
#include "wait_until.h"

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

    // Puts the art named `name` into an envelope, as a label job does, and shows it.
    ArtId envelopeAround(const QString& name) {
        Document& doc = window->document();
        doc.deselectAll();
        doc.art(named(doc, name))->selected = true;
        ArtId envelope = kNoArt;
        EXPECT_EQ(doc.makeEnvelope(0, 0, &envelope), host::kNoError);
        window->documentChanged();
        return envelope;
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
    QAction* tessaly = test::findAction(object, "Tessaly");
    ASSERT_NE(tessaly, nullptr);
    EXPECT_TRUE(object->actions().contains(tessaly)) << "in the menu itself";
    ASSERT_NE(tessaly->menu(), nullptr);
    EXPECT_NE(test::findAction(tessaly->menu(), "Make From Selection..."), nullptr);
    window->rebuildObjectMenu();
    EXPECT_EQ(object->findChildren<QMenu*>().size(), 1) << "the old submenu outlived a rebuild";
    tessaly = test::findAction(object, "Tessaly");
    ASSERT_TRUE(tessaly && tessaly->menu());
    EXPECT_TRUE(object->actions().contains(tessaly)) << "in the menu itself";
    QAction* tiny = test::findAction(object, "Tiny Command");
    ASSERT_NE(tiny, nullptr);
    EXPECT_TRUE(object->actions().contains(tiny)) << "in the menu itself";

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
    QAction* tiny = test::findAction(window->objectMenu(), "Tiny Command");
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

// Runs the tiny plug-in's command, a stand-in for a label job, and calls `during` while it
// runs, as the job's main-thread calls would be.
void runDuringAJob(EaselHost& host, PluginLoader& loader, MainWindow& window,
                   const std::function<void()>& during) {
    ASSERT_TRUE(loader.load(TINY_GOOD));
    QApplication::processEvents();
    host.setAlertHandler([&](host::AlertIcon, const QString&, const QString& text) {
        if (text.startsWith("go "))
            during();
    });
    QAction* tiny = test::findAction(window.objectMenu(), "Tiny Command");
    ASSERT_NE(tiny, nullptr);
    tiny->trigger();
}

// Lets the event loop run for `ms`, as the progress loop does between a job's calls.
void idle(int ms, EaselHost* host = nullptr) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (host)
            ASSERT_EQ(host->serviceRepaints(), host::kNoError);
        else
            QCoreApplication::processEvents(QEventLoop::AllEvents, 15);
        QThread::msleep(15);
    }
}

void pressKeys(QWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QWindowSystemInterface::handleKeyEvent(window, QEvent::KeyPress, key, modifiers);
    QWindowSystemInterface::handleKeyEvent(window, QEvent::KeyRelease, key, modifiers);
}

TEST_F(WindowTest, InputDuringAJobIsDroppedNotReplayedAfterwards) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QApplication::processEvents();
    Document& doc = window->document();
    // A committed change that Ctrl+Z would take back.
    doc.beginCommand();
    ASSERT_EQ(doc.dispose(named(doc, "back")), host::kNoError);
    doc.endCommand();
    window->documentChanged();
    Canvas* canvas = window->canvas();
    QWindow* handle = window->windowHandle();
    ASSERT_NE(handle, nullptr);

    runDuringAJob(host, loader, *window, [&] {
        // A click on "apart", Ctrl+Z and the quit shortcut arrive from the window system.
        const QPoint inWindow = canvas->mapTo(window.get(), onCanvas(230, 50));
        const QPoint global = handle->mapToGlobal(inWindow);
        QWindowSystemInterface::handleMouseEvent(handle, inWindow, global, Qt::LeftButton,
                                                 Qt::LeftButton, QEvent::MouseButtonPress);
        QWindowSystemInterface::handleMouseEvent(handle, inWindow, global, Qt::NoButton,
                                                 Qt::LeftButton, QEvent::MouseButtonRelease);
        pressKeys(handle, Qt::Key_Z, Qt::ControlModifier);
        pressKeys(handle, Qt::Key_Q, Qt::ControlModifier);
        ASSERT_EQ(host.serviceRepaints(), host::kNoError);
        // Taken from the window system and dropped, not left waiting.
        EXPECT_EQ(QWindowSystemInterface::windowSystemEventsQueued(), 0);
        EXPECT_TRUE(doc.selection().empty());
        EXPECT_EQ(named(doc, "back"), kNoArt);
    });

    idle(200);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(doc.selection().empty());
    EXPECT_EQ(named(doc, "back"), kNoArt) << "Ctrl+Z typed during the job acted afterwards";
    // Input after the job is the user's again.
    pressKeys(handle, Qt::Key_Z, Qt::ControlModifier);
    idle(100);
    EXPECT_NE(named(doc, "back"), kNoArt);
}

TEST_F(WindowTest, ClosingDuringAJobIsRefusedWithAMessageAndNotDoneLater) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    bool closed = true;
    runDuringAJob(host, loader, *window, [&] {
        QWindowSystemInterface::handleCloseEvent(window->windowHandle());
        ASSERT_EQ(host.serviceRepaints(), host::kNoError);
        closed = !window->isVisible();
        QMessageBox* busy = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                busy = box;
        ASSERT_NE(busy, nullptr) << "no message says why the window stays";
        EXPECT_TRUE(busy->text().contains("Finish or cancel")) << busy->text().toStdString();
    });
    EXPECT_FALSE(closed);
    idle(200);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(WindowTest, AnIdleJobPaintsNothingAndAPaintNeedsAChange) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    Document& doc = window->document();
    const ArtId envelope = envelopeAround("front");
    ASSERT_NE(envelope, kNoArt);
    Canvas* canvas = window->canvas();
    canvas->finishPictures();
    idle(100);

    runDuringAJob(host, loader, *window, [&] {
        // An idle second of the progress loop: repaint requests every 15 ms, no change.
        const int before = canvas->paintCount();
        idle(1000, &host);
        EXPECT_EQ(canvas->paintCount(), before);
        // A redraw without a change costs nothing either.
        ASSERT_EQ(host.redrawDocument(), host::kNoError);
        idle(100, &host);
        EXPECT_EQ(canvas->paintCount(), before);

        // A new mesh is on screen at the next repaint, first as the flat picture bent.
        Mesh& mesh = doc.art(doc.art(envelope)->meshArt)->mesh;
        mesh.vertex(1, 1).p += QPointF(20, 20);
        ASSERT_EQ(host.redrawDocument(), host::kNoError);
        ASSERT_EQ(host.serviceRepaints(), host::kNoError);
        EXPECT_EQ(canvas->paintCount(), before + 1);
        EXPECT_EQ(canvas->previewsShown(), 1);
        // Then the exact bend, once, and nothing more.
        const bool exact = tessaly::test::waitUntil(
            [&] {
                idle(20, &host);
                return canvas->previewsShown() == 0;
            },
            std::chrono::seconds(10), std::chrono::milliseconds(0));
        EXPECT_TRUE(exact) << "the exact bend never replaced the preview";
        EXPECT_EQ(canvas->previewsShown(), 0);
        const int settled = canvas->paintCount();
        idle(300, &host);
        EXPECT_EQ(canvas->paintCount(), settled);
    });
}

TEST_F(WindowTest, ClosingWithUnsavedChangesAsksFirst) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    Document& doc = window->document();
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_TRUE(window->close()) << "nothing to save, nothing to ask";
    window->show();

    doc.beginCommand();
    ASSERT_EQ(doc.dispose(named(doc, "front")), host::kNoError);
    doc.endCommand();
    window->documentChanged();
    EXPECT_TRUE(window->isWindowModified());
    EXPECT_TRUE(window->windowTitle().contains("drawing.svg[*]"))
        << window->windowTitle().toStdString();

    // Answers the question that closing asks with `button`; records what was asked.
    QString asked;
    auto answer = [&](QMessageBox::StandardButton button) {
        QTimer::singleShot(0, [&asked, button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            asked = box->text();
            box->button(button)->click();
        });
    };
    answer(QMessageBox::Cancel);
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(asked.contains("drawing.svg")) << asked.toStdString();
    EXPECT_TRUE(window->isVisible());

    // Undoing the change leaves nothing unsaved.
    window->undo();
    EXPECT_FALSE(window->isWindowModified());
    window->redo();
    EXPECT_TRUE(window->isWindowModified());

    asked.clear();
    answer(QMessageBox::Save);
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(asked.isEmpty());
    EXPECT_FALSE(window->isWindowModified());
    QString error;
    Document saved;
    ASSERT_TRUE(readSvgFile(drawing, &saved, &error)) << error.toStdString();
    EXPECT_EQ(named(saved, "front"), kNoArt);
}

// Ctrl+S on a disk that fills up mid-save: the old file stays as it was, the user is told,
// and the document still counts as unsaved.
TEST_F(WindowTest, SavingOnAFullDiskKeepsTheOldFileAndTheUnsavedMark) {
    QByteArray big = kDrawing;
    QByteArray squares;
    for (int i = 0; i < 200; ++i)
        squares += QString("<rect id=\"s%1\" x=\"%2\" y=\"150\" width=\"1\" height=\"1\"/>\n")
                       .arg(i)
                       .arg(i)
                       .toUtf8();
    big.replace("</svg>", squares + "</svg>");
    ASSERT_TRUE(QDir(dir.path()).mkdir("disk"));
    tessaly::test::FullDisk disk(dir.filePath("disk"));
    if (!disk.real())
        GTEST_SKIP() << "needs a small filesystem of its own, which only root may mount";
    ASSERT_TRUE(disk.place("drawing.svg", big));
    QString error;
    ASSERT_TRUE(window->openFile(disk.path("drawing.svg"), &error)) << error.toStdString();
    disk.fill(4096);

    Document& doc = window->document();
    doc.beginCommand();
    ASSERT_EQ(doc.dispose(named(doc, "front")), host::kNoError);
    doc.endCommand();
    window->documentChanged();
    ASSERT_TRUE(window->isWindowModified());

    QString told;
    QTimer::singleShot(0, [&told] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        told = box->text();
        box->close();
    });
    QAction* save = nullptr;
    for (QAction* menu : window->menuBar()->actions())
        save = save ? save : test::findAction(menu->menu(), "&Save");
    ASSERT_NE(save, nullptr);
    save->trigger();
    EXPECT_TRUE(told.contains("cannot write")) << told.toStdString();
    EXPECT_TRUE(window->isWindowModified());
    QFile saved(disk.path("drawing.svg"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), big);
    EXPECT_EQ(QDir(disk.path("")).entryList(QDir::Files), QStringList{"drawing.svg"});
}

TEST_F(WindowTest, TheViewZoomsAboutAPointPansAndFitsAgain) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    Canvas* canvas = window->canvas();
    ASSERT_TRUE(canvas->fitsToWindow());
    const double fitted = canvas->zoom();
    const QPointF anchor = onCanvas(95, 95);
    canvas->zoomBy(2, anchor);
    EXPECT_FALSE(canvas->fitsToWindow());
    EXPECT_NEAR(canvas->zoom(), 2 * fitted, 1e-9);
    const QPointF still = onCanvas(95, 95);
    EXPECT_NEAR(still.x(), anchor.x(), 1.0);
    EXPECT_NEAR(still.y(), anchor.y(), 1.0);
    canvas->panBy(QPointF(30, -10));
    const QPointF moved = onCanvas(95, 95);
    EXPECT_NEAR(moved.x(), anchor.x() + 30, 1.0);
    EXPECT_NEAR(moved.y(), anchor.y() - 10, 1.0);
    // Clicks follow the view.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, onCanvas(230, 50));
    EXPECT_EQ(selectedNames(window->document()), QStringList{"apart"});

    canvas->fitToWindow();
    EXPECT_NEAR(canvas->zoom(), fitted, 1e-9);
    // Fitted, the view follows the window's size.
    window->resize(1200, 800);
    QApplication::processEvents();
    EXPECT_GT(canvas->zoom(), fitted);
}

TEST_F(WindowTest, ThePluginsRedrawRepaintsWhatChangedAndTheArtboardChooserSwitches) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    Document& doc = window->document();
    const ArtId envelope = envelopeAround("front");
    ASSERT_NE(envelope, kNoArt);
    window->canvas()->finishPictures();
    QApplication::processEvents();
    const int painted = window->canvas()->paintCount();
    ASSERT_EQ(host.redrawDocument(), host::kNoError);
    QApplication::processEvents();
    EXPECT_EQ(window->canvas()->paintCount(), painted);
    doc.art(doc.art(envelope)->meshArt)->mesh.vertex(0, 0).p += QPointF(-10, 0);
    ASSERT_EQ(host.redrawDocument(), host::kNoError);
    QApplication::processEvents();
    EXPECT_GT(window->canvas()->paintCount(), painted);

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

// After a job, the labels it made are preflighted into a list the user can close: warnings
// (an overlap) before notes (a gradient bent as a picture); a job that makes no label leaves
// the list as it was.
TEST_F(WindowTest, APreflightListShowsAfterAJobCommitsALabel) {
    Document& doc = window->document();
    const std::set<ArtId> before = print::labelEnvelopes(doc);
    PreflightDock* dock = window->preflightDock();
    ASSERT_NE(dock, nullptr);
    EXPECT_TRUE(dock->isHidden()) << "nothing to show before a job";
    window->showPreflight(before);
    EXPECT_TRUE(dock->isHidden()) << "a job without a label";

    const ArtId back = named(doc, "back");  // inside the envelope, walks no longer find it
    doc.art(back)->paints.fill.kind = Gradient::Linear;
    const ArtId label = envelopeAround("back");
    doc.art(label)->name = "Tessaly";
    // 100 wide on a cup of 30 and 20: longer than its rim.
    doc.art(label)->note = QString::fromStdString(
        plugin::encodeConeRecord({{30, 20, fxpipe::Top}, {20, 80, 120, 180}, {20, 80, 120, 180}}));
    window->showPreflight(before);
    EXPECT_FALSE(dock->isHidden());
    const QStringList lines = dock->lines();
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith("warning: the wrapped label overlaps itself by "))
        << lines[0].toStdString();
    EXPECT_EQ(lines[1],
              "note: \"back\" (painted with a gradient) is bent as a picture, not as vectors");

    dock->close();
    EXPECT_TRUE(dock->isHidden());
    doc.art(back)->paints.fill.kind = Gradient::None;
    doc.art(label)->note = QString::fromStdString(
        plugin::encodeConeRecord({{120, 80, fxpipe::Top}, {20, 80, 120, 180}, {20, 80, 120, 180}}));
    window->showPreflight(before);
    EXPECT_FALSE(dock->isHidden());
    EXPECT_EQ(dock->lines(), QStringList{"The label is ready to print: nothing to report."});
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
