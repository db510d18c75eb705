#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "case_name.h"
#include "pipe_common.h"

namespace fxpipe {
namespace {

struct PathCase {
    std::string name;
    std::string given;
    std::string path;
};

// gtest prints each case with this, so a failure shows the case name and the given text.
void PrintTo(const PathCase& c, std::ostream* out) {
    *out << c.name << ": \"" << c.given << "\"";
}

class PipePath : public ::testing::TestWithParam<PathCase> {};

TEST_P(PipePath, FollowsThePrefixRule) {
    EXPECT_EQ(make_PipePath(GetParam().given), GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PipePath,
    ::testing::Values(PathCase{"bare", "tessaly_pipe_abc", "\\\\.\\pipe\\tessaly_pipe_abc"},
                      PathCase{"full", "\\\\.\\pipe\\x", "\\\\.\\pipe\\x"},
                      PathCase{"prefix_alone", "\\\\.\\pipe\\", "\\\\.\\pipe\\"},
                      PathCase{"shorter_than_prefix", "\\\\.\\pip", "\\\\.\\pipe\\\\\\.\\pip"},
                      PathCase{"prefix_not_at_start", "a\\\\.\\pipe\\x",
                               "\\\\.\\pipe\\a\\\\.\\pipe\\x"},
                      PathCase{"empty", "", "\\\\.\\pipe\\"}),
    tessaly::test::caseName);

}  // namespace
}  // namespace fxpipe
