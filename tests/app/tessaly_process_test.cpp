// The Tessaly program as a whole: start-up, run modes, exit codes and the log it leaves.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>

#include <sys/types.h>

#include <QDir>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include "tessaly_process.h"
#include "wait_until.h"

namespace {

using tessaly::test::TessalyProcess;
using tessaly::test::TessalyRun;
using ::testing::HasSubstr;
using ::testing::Not;

std::string str(const QString& text) {
    return text.toStdString();
}

struct WindowRun {
    TessalyRun run;
    bool logged = false;  // whether the log said the text before the program was ended
};

// Runs a window mode of Tessaly until its log says `text`, or for at most 30 s, and then ends
// it: a window runs until its user closes it.
WindowRun runUntilLogged(TessalyProcess& tessaly, const QString& text) {
    WindowRun result;
    result.run = tessaly.run({}, [&](qint64 pid) {
        result.logged = tessaly::test::waitUntil(
            [&] { return tessaly.logText("application.txt").contains(text); },
            std::chrono::seconds(30), std::chrono::milliseconds(20));
        ::kill(static_cast<pid_t>(pid), SIGTERM);
    });
    return result;
}

TEST(TessalyProcess, InstallerChildWithoutAPlanLogsToItsOwnFileAndExitsMinusThree) {
    TessalyProcess tessaly;
    tessaly.withoutDisplay();
    const TessalyRun run = tessaly.run({"--install-plugins"});

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, -3);
    const QString log = tessaly.logText("installation-plugin.txt");
    EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d INFORMATION: Default surface format: "
                                   "swap interval 0 \\(frames are not held back for the "
                                   "display's refresh\\)\n"
                                   "\\d\\d:\\d\\d:\\d\\d INFORMATION: GPUBlacklist: the "
                                   "installer child draws nothing, the OpenGL driver is not "
                                   "probed\n"
                                   "\\d\\d:\\d\\d:\\d\\d INFORMATION: Tessaly 1\\.5\\.1, running "
                                   "on \\S+ \\S+ \\((32|64) bit\\)\n"
                                   "\\d\\d:\\d\\d:\\d\\d ERROR: Invalid command line parameter, "
                                   "installer got no files\\.\n$")
                    .match(log)
                    .hasMatch())
        << str(log);
    EXPECT_FALSE(tessaly.hasLog("application.txt"));
    EXPECT_THAT(run.out.toStdString(),
                HasSubstr("ERROR: Invalid command line parameter, installer got no files.\n"));
}

// The window's OpenGL selection honours the user's choice in the settings. It runs once the
// first frame is shown; the test ends the program once the choice is logged.
TEST(TessalyProcess, TheWindowAppliesTheOpenGLDriverSetting) {
    TessalyProcess tessaly;
    tessaly.environment().insert("QT_QPA_PLATFORM", "offscreen");
    tessaly.environment().insert("QT_QUICK_BACKEND", "software");
    tessaly.writeSettings("[General]\nOpenGLDriver=SOFTWARE\n[UpdateChecker]\nDisabled=true\n");

    EXPECT_TRUE(runUntilLogged(tessaly, "Applying GPU workaround").logged)
        << str(tessaly.logText("application.txt"));
    EXPECT_THAT(str(tessaly.logText("application.txt")),
                ::testing::ContainsRegex(
                    "INFORMATION: GPUBlacklist: Manually configured to use software OpenGL driver\n"
                    ".* INFORMATION: Applying GPU workaround: Software\n"));
}

// Answered before anything starts: no display is needed and no log is written, whatever
// else is on the command line.
TEST(TessalyProcess, HelpAndVersionPrintAndExitWithoutALog) {
    struct Case {
        QStringList arguments;
        const char* printed;
    };
    for (const Case& c : {Case{{"--version"}, "Tessaly 1.5.1\n"},
                          Case{{"--pipe=tessaly_pipe_nobodyhere", "--version"}, "Tessaly 1.5.1\n"},
                          Case{{"--help"}, "Usage: Tessaly [--help | --version]\n"},
                          Case{{"--uninstall-plugins", "--help"}, "Usage: Tessaly"}}) {
        TessalyProcess tessaly;
        tessaly.withoutDisplay();
        const TessalyRun run = tessaly.run(c.arguments);
        SCOPED_TRACE(str(c.arguments.join(' ')));
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.out.startsWith(c.printed)) << run.out.toStdString();
        EXPECT_FALSE(tessaly.hasLog("application.txt"));
        EXPECT_FALSE(tessaly.hasLog("installation-plugin.txt"));
    }
}

TEST(TessalyProcess, APipeThatDoesNotExistEndsStartUpWithAFatalEvent) {
    TessalyProcess tessaly;
    const TessalyRun run = tessaly.run({"--pipe=tessaly_pipe_nobodyhere"});

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, -1);
    const QString log = tessaly.logText("application.txt");
    EXPECT_THAT(str(log), HasSubstr("ERROR: Error dispatcher got fatal event at location "
                                    "'int main(int, char**)' message = connect_server:"));
    // A standard error is meant for the user: its text follows on a line of its own.
    EXPECT_TRUE(QRegularExpression("\n\\d\\d:\\d\\d:\\d\\d ERROR: connect_server:[^\n]*\n\n")
                    .match(log)
                    .hasMatch())
        << str(log);
    EXPECT_THAT(str(log), Not(HasSubstr("App is closing")));
}

// The installer window runs until its user quits; the test ends it once its scene has looked
// for the installations, which the scene does as soon as it is loaded.
TEST(TessalyProcess, TheInstallerWindowModeShowsTheInstallerScene) {
    TessalyProcess tessaly;
    QTemporaryDir easel;
    ASSERT_TRUE(QDir(easel.path()).mkpath("Plug-ins"));
    const QString registry = QDir(easel.path()).filePath("registry.ini");
    {
        QSettings stand_in(registry, QSettings::IniFormat);
        stand_in.beginGroup(
            "HKEY_LOCAL_MACHINE/Software/Microsoft/Windows/CurrentVersion/Uninstall/Easel");
        stand_in.setValue("DisplayName", "Adobe Illustrator 2021 (Easel)");
        stand_in.setValue("DisplayVersion", "25.0.0");
        stand_in.setValue("InstallLocation", easel.path());
    }
    tessaly.environment().insert("TESSALY_REGISTRY", registry);
    // The installer window leaves the update check to start by itself a second in: should the
    // run get that far, the check stays on this machine (the proxy refuses at once).
    tessaly.environment().insert("https_proxy", "http://127.0.0.1:9");

    const WindowRun window = runUntilLogged(tessaly, "Adobe Illustrator 2021 (Easel)");

    EXPECT_TRUE(window.logged) << str(tessaly.logText("application.txt"));
    EXPECT_FALSE(window.run.finished);
    // The scene loaded cleanly: Qt's warnings about it go to the log too.
    EXPECT_THAT(str(tessaly.logText("application.txt")), Not(HasSubstr("qrc:/qml/")));
}

}  // namespace
