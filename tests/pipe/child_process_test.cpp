#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "case_name.h"
#include "child_process.h"
#include "peer_script.h"
#include "pipe_test_support.h"

namespace fxpipe::test {
namespace {

using ::testing::ElementsAreArray;

std::string currentDirectory() {
    char here[4096];
    return getcwd(here, sizeof here) ? here : "";
}

TEST(StartChildProcess, StartsThatProgramWithItsArgumentsUnchanged) {
    TempDir dir;
    // A blank in the path and a program named by its prefix: only the full path may start.
    const std::string folder = dir.file("with blanks");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string program = folder + "/pipe peer";
    ASSERT_EQ(symlink(PIPE_PEER, program.c_str()), 0);
    const std::string decoyRan = dir.file("decoy ran");
    {
        std::FILE* decoy = std::fopen((folder + "/pipe").c_str(), "w");
        ASSERT_TRUE(decoy);
        std::fprintf(decoy, "#!/bin/sh\ntouch '%s'\n", decoyRan.c_str());
        std::fclose(decoy);
        chmod((folder + "/pipe").c_str(), 0700);
    }
    const std::string report = dir.file("report");
    const std::vector<std::string> arguments = {"--report=" + report,
                                                "args",
                                                "two words",
                                                "\"quoted\"",
                                                "",
                                                "ünïcödé",
                                                "$HOME",
                                                "*",
                                                "a\\b c",
                                                "--pipe=x y;true",
                                                "'single'"};

    const auto child = start_ChildProcess(program, arguments, "");

    std::vector<std::string> expected = {"arg:" + escaped(program)};
    for (const std::string& argument : arguments)
        expected.push_back("arg:" + escaped(argument));
    expected.push_back("end");
    EXPECT_THAT(peerReport(report), ElementsAreArray(expected));
    EXPECT_FALSE(exists(decoyRan));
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
    ASSERT_EQ(setenv("TESSALY_PEER_PROBE", "a value with blanks", 1), 0);
    const std::string folder = GetParam().empty ? "" : dir.path();

    // The child gets whatever this process's standard output is at the time of the start.
    std::fflush(stdout);
    const int saved = dup(1);
    const int file = open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    dup2(file, 1);
    close(file);
    std::unique_ptr<ChildProcess> child;
    std::string error;
    try {
        child = start_ChildProcess(
            PIPE_PEER, {"--report=" + report, "env:TESSALY_PEER_PROBE", "cwd", "print:on stdout"},
            folder);
    } catch (const std::exception& e) {
        error = e.what();
    }
    dup2(saved, 1);
    close(saved);
    ASSERT_EQ(error, "");

    EXPECT_THAT(peerReport(report),
                ElementsAreArray(std::vector<std::string>{
                    "env:a value with blanks",
                    "cwd:" + (folder.empty() ? currentDirectory() : folder), "printed", "end"}));
    EXPECT_EQ(readFile(captured), "on stdout\n");
    unsetenv("TESSALY_PEER_PROBE");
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
    const auto firstPid = static_cast<pid_t>(first->processId);
    const auto secondPid = static_cast<pid_t>(second->processId);
    EXPECT_TRUE(first->isRunning());

    touch(go);
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (first->isRunning() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(first->isRunning());
    EXPECT_TRUE(goneWithoutZombie(firstPid));

    // Let go of a child that may still run: it is collected when it ends.
    second.reset();
    first.reset();
    EXPECT_TRUE(goneWithoutZombie(secondPid));
}

}  // namespace
}  // namespace fxpipe::test
