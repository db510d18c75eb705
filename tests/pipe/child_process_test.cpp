#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "case_name.h"
#include "child_process.h"
#include "peer_script.h"
#include "pipe_test_support.h"
#include "test_platform.h"

namespace fxpipe::test {
namespace {

using ::testing::ElementsAreArray;

std::string currentDirectory() {
    return std::filesystem::current_path().generic_string();
}

TEST(StartChildProcess, StartsThatProgramWithItsArgumentsUnchanged) {
    TempDir dir;
    // A blank in the path, and a program named by the path's prefix: only the full path may
    // start. Were the decoy started, it would read the rest of the path as its first step and
    // report nothing where the test looks.
    const std::string folder = dir.file("with blanks");
    std::filesystem::create_directory(folder);
    const std::string program = folder + "/pipe peer" + EXE_SUFFIX;
    ASSERT_TRUE(tessaly::test::placeProgram(PIPE_PEER, program));
    ASSERT_TRUE(tessaly::test::placeProgram(PIPE_PEER, folder + "/pipe" + EXE_SUFFIX));
    const std::string report = dir.file("report");
    // Among them what the Windows command-line rules treat specially: blanks, quotes,
    // backslashes before a quote or at the end, and the empty argument.
    const std::vector<std::string> arguments = {"--report=" + report,
                                                "args",
                                                "two words",
                                                "\"quoted\"",
                                                "",
                                                "ünïcödé",
                                                "$HOME",
                                                "*",
                                                "a\\b c",
                                                "trailing\\",
                                                "blank and trailing \\",
                                                "\\\"",
                                                "a\\\\\"b",
                                                "tab\there",
                                                "--pipe=x y;true",
                                                "'single'"};

    const auto child = start_ChildProcess(program, arguments, "");

    std::vector<std::string> expected = {"arg:" + escaped(program)};
    for (const std::string& argument : arguments)
        expected.push_back("arg:" + escaped(argument));
    expected.push_back("end");
    EXPECT_THAT(peerReport(report), ElementsAreArray(expected));
}

struct FolderCase {
    std::string name;
    bool empty;  // else a folder of the test's own
};

void PrintTo(const FolderCase& c, std::ostream* out) {
    *out << c.name;
}

class StartChildProcessIn : public ::testing::TestWithParam<FolderCase> {};

TEST_P(StartChildProcessIn, InheritsEnvironmentStandardHandlesAndFolder) {
    TempDir dir;
    const std::string report = dir.file("report");
    const std::string captured = dir.file("stdout");
    tessaly::test::setEnvironment("TESSALY_PEER_PROBE", "a value with blanks");
    const std::string folder = GetParam().empty ? "" : dir.path();

    // The child gets whatever this process's standard output is at the time of the start.
    std::unique_ptr<ChildProcess> child;
    std::string error;
    {
        tessaly::test::StandardOutputToFile redirect(captured);
        ASSERT_TRUE(redirect.redirected());
        try {
            child = start_ChildProcess(
                PIPE_PEER,
                {"--report=" + report, "env:TESSALY_PEER_PROBE", "cwd", "print:on stdout"}, folder);
        } catch (const std::exception& e) {
            error = e.what();
        }
    }
    ASSERT_EQ(error, "");

    EXPECT_THAT(peerReport(report),
                ElementsAreArray(std::vector<std::string>{
                    "env:a value with blanks",
                    "cwd:" + (folder.empty() ? currentDirectory() : folder), "printed", "end"}));
    // Windows writes text lines with a carriage return.
    EXPECT_THAT(readFile(captured), ::testing::AnyOf("on stdout\n", "on stdout\r\n"));
    tessaly::test::unsetEnvironment("TESSALY_PEER_PROBE");
}

INSTANTIATE_TEST_SUITE_P(Cases, StartChildProcessIn,
                         ::testing::Values(FolderCase{"empty_means_the_callers", true},
                                           FolderCase{"given_folder", false}),
                         tessaly::test::caseName);

TEST(StartChildProcess, RefusesWhatCannotBeStarted) {
    TempDir dir;
    const std::string plainFile = dir.file("not executable");
    touch(plainFile);
    struct Case {
        std::string program;
        std::string folder;
    };
    const std::vector<Case> cases = {{dir.file("missing"), ""},
                                     {dir.path(), ""},
                                     {plainFile, ""},
                                     {PIPE_PEER, dir.file("no such folder")}};
    for (const Case& c : cases) {
        EXPECT_EQ(outcomeOf([&] { start_ChildProcess(c.program, {}, c.folder); }),
                  "error:Can't create new process")
            << c.program << " in '" << c.folder << "'";
    }
}

TEST(ChildProcess, TellsWhetherItRunsAndLeavesNoZombie) {
    TempDir dir;
    const std::string go = dir.file("go");
    auto first = start_ChildProcess(PIPE_PEER, {"wait-file:" + go}, "");
    auto second = start_ChildProcess(PIPE_PEER, {"wait-file:" + go}, "");
    const auto firstPid = first->processId;
    const auto secondPid = second->processId;
    EXPECT_TRUE(first->isRunning());

    touch(go);
    EXPECT_TRUE(waitUntil([&] { return !first->isRunning(); }, kDeadline));
    EXPECT_TRUE(goneWithoutZombie(firstPid));

    // Let go of a child that may still run: it is collected when it ends.
    second.reset();
    first.reset();
    EXPECT_TRUE(goneWithoutZombie(secondPid));
}

// 259 is the code Windows reports for a process that still runs; a child that ends with it
// has ended all the same.
TEST(ChildProcess, ThatEndedWithTheStillRunningCodeHasEnded) {
    auto child = start_ChildProcess(PIPE_PEER, {"exit:259"}, "");
    EXPECT_TRUE(waitUntil([&] { return !child->isRunning(); }, kDeadline));
}

}  // namespace
}  // namespace fxpipe::test
