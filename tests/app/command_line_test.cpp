/*
 * Checks how CommandLine splits an argument list into options and positional arguments, picks a
 * run mode and pipe name, dispatches run() to the installer actions, and how informationText
 * answers the help and version options. A table of ParseCase values drives one parameterised test:
 * each case's arguments get a program path in front, go through parse(), and every accessor is
 * compared with the expected fields. Separate tests cover a second parse, the installer child's
 * choice between plan and uninstallation, a bare --install-plugins, and the help and version text.
 */
#include "command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "case_name.h"
#include "logger.h"

namespace {

// One expected parse result; name labels the instance through caseName and PrintTo.
struct ParseCase {
    const char* name;
    QStringList arguments;  // after the program path
    QMap<QString, QString> options;
    QStringList positional;
    // In these cases a pipe option alone gives Plugin, any install-plugins or uninstall-plugins
    // option gives InstallerCommandLine even beside a pipe, and otherwise Installer.
    RunMode mode;
    // Stays empty when the pipe option has no value, although the mode is still Plugin.
    QString pipeName;
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const ParseCase& c, std::ostream* out) {
    *out << c.name;
}

class CommandLineParsing : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CommandLineParsing, ReadsOptionsPositionalsAndTheRunMode) {
    const ParseCase& c = GetParam();
    // The program path is part of the input but never shows up among the options or positionals.
    const QStringList all = QStringList{"/opt/Tessaly/Tessaly"} + c.arguments;

    CommandLine commandLine;
    commandLine.parse(all);

    // all must keep the whole list, program path included, exactly as given.
    EXPECT_EQ(commandLine.arguments().all, all);
    EXPECT_EQ(commandLine.arguments().options, c.options);
    EXPECT_EQ(commandLine.arguments().positional, c.positional);
    EXPECT_EQ(commandLine.mode(), c.mode);
    EXPECT_EQ(commandLine.pipeName(), c.pipeName);
}

using Options = QMap<QString, QString>;

// Rules covered: "--name=value" splits at the first '=', so "--e===" gives e = "=="; a bare
// "--name" or "--name=" gives an empty value; one pair of surrounding quotes is removed but a lone
// quote stays; a later occurrence replaces an earlier one; names are case-sensitive; the first
// positional or a "--" ends option reading, and everything after it, dashes included, is
// positional; a single dash makes a positional; unknown options are kept.
INSTANTIATE_TEST_SUITE_P(
    Rules, CommandLineParsing,
    ::testing::Values(
        ParseCase{"nothing", {}, {}, {}, RunMode::Installer, ""},
        ParseCase{"pipe",
                  {"--pipe=tessaly_pipe_abcdefghij"},
                  Options{{"pipe", "tessaly_pipe_abcdefghij"}},
                  {},
                  RunMode::Plugin,
                  "tessaly_pipe_abcdefghij"},
        ParseCase{"pipe_without_value", {"--pipe"}, Options{{"pipe", ""}}, {}, RunMode::Plugin, ""},
        ParseCase{
            "pipe_with_empty_value", {"--pipe="}, Options{{"pipe", ""}}, {}, RunMode::Plugin, ""},
        ParseCase{"installer_options_win",
                  {"--pipe=x", "--install-plugins=plan.txt"},
                  Options{{"pipe", "x"}, {"install-plugins", "plan.txt"}},
                  {},
                  RunMode::InstallerCommandLine,
                  ""},
        ParseCase{"uninstall_with_any_value",
                  {"--uninstall-plugins=whatever", "--pipe=x"},
                  Options{{"uninstall-plugins", "whatever"}, {"pipe", "x"}},
                  {},
                  RunMode::InstallerCommandLine,
                  ""},
        ParseCase{"quoted_value",
                  {"--install-plugins=\"/tmp/my plan.txt\""},
                  Options{{"install-plugins", "/tmp/my plan.txt"}},
                  {},
                  RunMode::InstallerCommandLine,
                  ""},
        ParseCase{"lone_quote_kept", {"--a=\""}, Options{{"a", "\""}}, {}, RunMode::Installer, ""},
        ParseCase{"equals_inside_value",
                  {"--a=b=c", "--e==="},
                  Options{{"a", "b=c"}, {"e", "=="}},
                  {},
                  RunMode::Installer,
                  ""},
        ParseCase{"later_occurrence_wins",
                  {"--pipe=first", "--pipe=second"},
                  Options{{"pipe", "second"}},
                  {},
                  RunMode::Plugin,
                  "second"},
        ParseCase{"names_are_case_sensitive",
                  {"--Pipe=x"},
                  Options{{"Pipe", "x"}},
                  {},
                  RunMode::Installer,
                  ""},
        ParseCase{"positional_ends_options",
                  {"drawing.svg", "--pipe=x"},
                  {},
                  {"drawing.svg", "--pipe=x"},
                  RunMode::Installer,
                  ""},
        ParseCase{"double_dash_ends_options",
                  {"--", "--pipe=x", "--"},
                  {},
                  {"--pipe=x", "--"},
                  RunMode::Installer,
                  ""},
        ParseCase{
            "single_dash_is_positional", {"-pipe=x"}, {}, {"-pipe=x"}, RunMode::Installer, ""},
        ParseCase{"unknown_options_kept",
                  {"--verbose", "--pipe=p", "file"},
                  Options{{"verbose", ""}, {"pipe", "p"}},
                  {"file"},
                  RunMode::Plugin,
                  "p"}),
    tessaly::test::caseName);

// A second parse must drop everything the first one set, returning to Installer with no pipe.
TEST(CommandLine, ANewParseReplacesTheEarlierOne) {
    CommandLine commandLine;
    commandLine.parse({"Tessaly", "--pipe=x", "a"});
    commandLine.parse({"Tessaly"});
    EXPECT_TRUE(commandLine.arguments().options.isEmpty());
    EXPECT_TRUE(commandLine.arguments().positional.isEmpty());
    EXPECT_EQ(commandLine.mode(), RunMode::Installer);
    EXPECT_EQ(commandLine.pipeName(), "");
}

// The install lambda returns 1 and the uninstall lambda 0, so each run() result shows which action
// ran and that its value is passed back.
TEST(CommandLine, InstallerChildRunsThePlanOrTheUninstallation) {
    std::vector<QString> calls;
    InstallerActions actions{[&](const QString& plan) {
                                 calls.push_back("install " + plan);
                                 return 1;
                             },
                             [&] {
                                 calls.push_back("uninstall");
                                 return 0;
                             }};
    CommandLine install;
    install.setInstallerActions(actions);
    // The surrounding quotes are removed before the plan reaches the action, giving "install
    // /tmp/plan".
    install.parse({"Tessaly", "--install-plugins=\"/tmp/plan\""});
    EXPECT_EQ(install.run(), 1);

    CommandLine uninstall;
    uninstall.setInstallerActions(actions);
    // With both options present only the uninstallation runs, and its value is not used.
    uninstall.parse({"Tessaly", "--install-plugins=/tmp/plan", "--uninstall-plugins=ignored"});
    EXPECT_EQ(uninstall.run(), 0);

    EXPECT_THAT(calls, ::testing::ElementsAre("install /tmp/plan", "uninstall"));
}

// The logger's console is swapped for a string stream to catch the error line, then set back to
// std::cout before the checks so later tests log normally.
TEST(CommandLine, InstallerChildWithoutAPlanLogsAndReturnsMinusThree) {
    std::ostringstream console;
    toolbox::logger::instance().set_console(console);
    CommandLine commandLine;
    bool installed = false;
    commandLine.setInstallerActions({[&](const QString&) {
                                         installed = true;
                                         return 0;
                                     },
                                     {}});
    // A bare --install-plugins gives an empty plan, so run() logs the error and returns -3 without
    // calling the install action.
    commandLine.parse({"Tessaly", "--install-plugins"});
    const int code = commandLine.run();
    toolbox::logger::instance().set_console(std::cout);

    EXPECT_EQ(code, -3);
    EXPECT_FALSE(installed);
    EXPECT_EQ(console.str(), "ERROR: Invalid command line parameter, installer got no files.\n");
}

// --help and --version are options like any other: after "--" or a positional argument they
// are ignored, and only the exact names count.
TEST(InformationText, ComesOnlyFromTheHelpOrVersionOption) {
    // informationText yields an optional string, with a value only when a help or version option
    // is read.
    EXPECT_EQ(informationText({"Tessaly", "--version"}), QString("Tessaly 1.5.1\n"));
    // A value on --help does not stop it from counting, and an earlier option does not hide it.
    EXPECT_TRUE(informationText({"Tessaly", "--pipe=x", "--help=yes"})->startsWith("Usage:"));
    EXPECT_EQ(informationText({"Tessaly"}), std::nullopt);
    EXPECT_EQ(informationText({"Tessaly", "--", "--help"}), std::nullopt);
    EXPECT_EQ(informationText({"Tessaly", "drawing.svg", "--version"}), std::nullopt);
    // Names that only start like help, and single-dash short forms, match nothing.
    EXPECT_EQ(informationText({"Tessaly", "--helpful", "-h", "-v"}), std::nullopt);
}

}  // namespace
