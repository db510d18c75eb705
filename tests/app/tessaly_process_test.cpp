// The Tessaly program as a whole: start-up, run modes, exit codes and the log it leaves.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "tessaly_process.h"

namespace {

using tessaly::test::TessalyProcess;
using tessaly::test::TessalyRun;
using ::testing::HasSubstr;
using ::testing::Not;

std::string str(const QString& text) {
    return text.toStdString();
}

TEST(TessalyProcess, InstallerChildWithoutAPlanLogsToItsOwnFileAndExitsMinusThree) {
    TessalyProcess tessaly;
    tessaly.withoutDisplay();
    const TessalyRun run = tessaly.run({"--install-plugins"});

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, -3);
    const QString log = tessaly.logText("installation-plugin.txt");
    EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d INFORMATION: \n"
                                   // the OpenGL driver selection's entries
                                   "(\\d\\d:\\d\\d:\\d\\d [A-Z]+: "
                                   "(Hardware OpenGL specs:| - .*|.*GPU.*)\n)+"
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

// Start-up hands the user's choice to the OpenGL selection before the start-up line.
TEST(TessalyProcess, StartUpAppliesTheOpenGLDriverSetting) {
    TessalyProcess tessaly;
    tessaly.withoutDisplay();
    tessaly.writeSettings("[General]\nOpenGLDriver=SOFTWARE\n");
    const TessalyRun run = tessaly.run({"--install-plugins"});

    ASSERT_TRUE(run.finished);
    EXPECT_THAT(str(tessaly.logText("installation-plugin.txt")),
                ::testing::ContainsRegex(
                    "INFORMATION: GPUBlacklist: Manually configured to use software OpenGL driver\n"
                    ".* INFORMATION: Applying GPU workaround: Software\n"
                    ".* INFORMATION: Tessaly 1.5.1, running on "));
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

// The label window has its own test with a plug-in to talk to (scripted_tessaly_test).
TEST(TessalyProcess, TheInstallerWindowModeWithoutItsWindowSaysWhyAndFails) {
    TessalyProcess tessaly;
    const TessalyRun run = tessaly.run({});

    ASSERT_TRUE(run.finished);
    EXPECT_NE(run.exitCode, 0);
    const QString log = tessaly.logText("application.txt");
    EXPECT_THAT(str(log), HasSubstr("ERROR: This build of Tessaly has no installer window yet."));
    EXPECT_THAT(str(log), HasSubstr("INFORMATION: App is closing\n"));
}

}  // namespace
