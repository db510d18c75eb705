// The elevated run: ShellExecuteExW with a verb, waiting for the program's exit code. Wine
// has no elevation prompt, so "runas" starts the program as the user; what is tested is the
// whole road around the prompt: the start through the shell, the arguments as the program
// sees them, the wait and the exit code.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "case_name.h"
#include "elevation_codes.h"
#include "shell_run_win.h"
#include "temp_dir.h"

namespace win {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAreArray;

struct CodeCase {
    std::string name;
    std::string verb;
    int code;
};

void PrintTo(const CodeCase& c, std::ostream* out) {
    *out << c.name;
}

class ShellRun : public ::testing::TestWithParam<CodeCase> {
protected:
    std::vector<std::string> report() const {
        std::ifstream in(root / "report", std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    tessaly::test::TempDir dir;
    const fs::path root = fs::path(dir.path()).make_preferred();
};

TEST_P(ShellRun, WaitsForTheProgramAndReturnsItsExitCode) {
    const std::string reportFile = (root / "report").string();
    const std::vector<std::string> arguments = {reportFile, std::to_string(GetParam().code),
                                                "--install-plugins=\"C:\\a plan\\Tessaly.x1\""};
    EXPECT_EQ(runThroughShellAndWait(EXIT_CODE_PROGRAM, arguments, GetParam().verb),
              GetParam().code);
    // Written before the program ended: the wait was for its end, not its start.
    EXPECT_THAT(report(),
                ElementsAreArray({"--install-plugins=\"C:\\a plan\\Tessaly.x1\"", "end"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, ShellRun,
                         ::testing::Values(CodeCase{"runas_success", "runas", 0},
                                           CodeCase{"runas_failures", "runas", 1},
                                           CodeCase{"runas_no_plan", "runas", 2},
                                           CodeCase{"runas_negative", "runas", -3},
                                           CodeCase{"open_success", "open", 0}),
                         tessaly::test::caseName);

TEST(ShellRunStart, AProgramThatCannotBeStartedIsNotStarted) {
    EXPECT_EQ(runThroughShellAndWait("C:\\no such folder\\Tessaly.exe", {}, "runas"),
              kElevatedNotStarted);
}

TEST(ShellRunStart, ArgumentsArriveAsGiven) {
    const tessaly::test::TempDir dir;
    const fs::path root = fs::path(dir.path()).make_preferred();
    const std::string reportFile = (root / "report").string();
    const std::vector<std::string> given = {"two words", "", "quote \" inside", "trailing\\",
                                            "ünïcödé"};
    std::vector<std::string> arguments = {reportFile, "0"};
    arguments.insert(arguments.end(), given.begin(), given.end());
    ASSERT_EQ(runThroughShellAndWait(EXIT_CODE_PROGRAM, arguments, "runas"), 0);

    std::ifstream in(reportFile, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::vector<std::string> expected = given;
    expected.push_back("end");
    EXPECT_THAT(lines, ElementsAreArray(expected));
}

}  // namespace
}  // namespace win
