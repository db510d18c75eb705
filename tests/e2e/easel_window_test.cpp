// Easel's window running a real label job: the real plug-in module, with the scripted test
// companion as its label window, on Qt's minimal platform. While the companion waits in the
// middle of the job, the test plays the user at Easel's window from a timer, which the
// plug-in's progress loop runs like every other event that is not the user's input.
#include <gtest/gtest.h>

#include <qpa/qwindowsysteminterface.h>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <fstream>

#include "canvas.h"
#include "easel_driver.h"
#include "find_action.h"
#include "fixture.h"
#include "main_window.h"
#include "qt_wait.h"

namespace tessaly::e2e {
namespace {

using easel::ArtId;

constexpr char kDrawing[] = R"(<svg xmlns="http://www.w3.org/2000/svg" width="300pt" height="200pt"
    viewBox="0 0 300 200">
  <rect id="logo" x="20" y="20" width="160" height="100" fill="#336699"/>
  <rect id="other" x="200" y="20" width="60" height="60" fill="#669933"/>
</svg>)";

class EaselWindowJob : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        const QString drawing = dir.filePath("drawing.svg");
        QFile f(drawing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kDrawing);
        f.close();
        window = std::make_unique<easel::MainWindow>(host, &loader);
        host.setAlertHandler([this](plugin::host::AlertIcon, const QString&, const QString& text) {
            alerts << text;
        });
        loader.loadFolder(QString::fromStdString(Dist::instance().plugins().string()));
        QString error;
        ASSERT_TRUE(window->openFile(drawing, &error)) << error.toStdString();
        window->resize(700, 500);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QApplication::processEvents();
    }
    void TearDown() override {
        loader.shutDown();
        window.reset();
    }

    std::string file(const char* name) const { return dir.filePath(name).toStdString(); }

    // Runs "Make From Selection..." on "logo" with the companion playing `script`.
    void runJob(const std::string& script) {
        easel::Document& doc = window->document();
        doc.deselectAll();
        easel::fixture::selectNamed(doc, {"logo"});
        QAction* make = easel::test::findAction(window->objectMenu(), "Make From Selection...");
        ASSERT_NE(make, nullptr);
        const CompanionScript playing(script);
        make->trigger();
    }

    int labels() const {
        int count = 0;
        window->document().walk([&](const easel::Art& a) {
            if (a.type == plugin::host::ArtType::Envelope && a.name == "Tessaly")
                ++count;
            return true;
        });
        return count;
    }

    QTemporaryDir dir;
    QStringList alerts;
    easel::EaselHost host;
    easel::PluginLoader loader{host, [](const QString&) {}};
    std::unique_ptr<easel::MainWindow> window;
};

TEST_F(EaselWindowJob, CtrlZTypedDuringTheJobLeavesTheCommittedLabelAndTheIdleLoopPaintsNothing) {
    // The companion shows a cone, then waits (as a user deciding) until the test lets it
    // commit.
    const std::string waiting = file("waiting"), go = file("go");
    const std::string script =
        "connect\ninfo\nparams:200:150:0\nenv:TESSALY_PARENT_WINDOW\n"
        "touch:" +
        waiting + "\nwait-file:" + go + "\ndone:1\nclose";
    easel::Canvas* canvas = window->canvas();
    QWindow* handle = window->windowHandle();
    int stage = 0;
    int paintsBefore = -1, paintsAfter = -1;
    bool envelopeDuringJob = false;
    QElapsedTimer clock;
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (stage == 0 && QFile::exists(QString::fromStdString(waiting))) {
            stage = 1;
            clock.start();
        } else if (stage == 1 && clock.elapsed() > 300) {
            // The preview has settled; the user presses Ctrl+Z at Easel's window.
            envelopeDuringJob = labels() == 1;
            paintsBefore = canvas->paintCount();
            QWindowSystemInterface::handleKeyEvent(handle, QEvent::KeyPress, Qt::Key_Z,
                                                   Qt::ControlModifier);
            QWindowSystemInterface::handleKeyEvent(handle, QEvent::KeyRelease, Qt::Key_Z,
                                                   Qt::ControlModifier);
            stage = 2;
            clock.start();
        } else if (stage == 2 && clock.elapsed() > 1000) {
            paintsAfter = canvas->paintCount();
            std::ofstream(go).put('\n');
            stage = 3;
        }
    });
    user.start();
    runJob(script);
    user.stop();

    EXPECT_EQ(stage, 3) << "the job ended before the test could play the user";
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join("; ").toStdString();
    EXPECT_TRUE(envelopeDuringJob);
    EXPECT_EQ(paintsAfter, paintsBefore) << "the canvas painted without a change";
    // Whatever the event loop still holds runs now; the dropped Ctrl+Z is not among it.
    tessaly::test::processEventsFor(300);
    EXPECT_EQ(labels(), 1) << "the committed label was undone";
    EXPECT_TRUE(window->isWindowModified());

    // The plug-in told the label window whose it is: Easel's main window.
    const auto report = companionReport();
    const std::string owner = "env:TESSALY_PARENT_WINDOW=" +
                              std::to_string(static_cast<unsigned long long>(window->winId()));
    EXPECT_NE(std::find(report.begin(), report.end(), owner), report.end())
        << "companion saw: " << ::testing::PrintToString(report);
    // And only while the job ran.
    EXPECT_EQ(std::getenv("TESSALY_PARENT_WINDOW"), nullptr);
}

}  // namespace
}  // namespace tessaly::e2e

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "minimal");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
