// What only Windows has: a host without standard handles (a windowed program).
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "child_process.h"
#include "pipe_test_support.h"

namespace fxpipe::test {
namespace {

using ::testing::ElementsAre;

// Clears all three standard handles of this process to act like a windowed host, so the child has
// none to inherit. Starting must still succeed, and the child still runs its steps.
TEST(StartChildProcessFromAWindowedHost, StartsTheChildWithoutStandardHandles) {
    TempDir dir;
    const std::string report = dir.file("report");
    const DWORD which[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    HANDLE saved[3];
    for (int i = 0; i < 3; ++i) {
        saved[i] = GetStdHandle(which[i]);
        SetStdHandle(which[i], nullptr);
    }
    std::string error;
    std::unique_ptr<ChildProcess> child;
    // The exception is caught rather than let through, so the handles are restored before any
    // assertion. An early exit would leave later tests without standard handles.
    try {
        child = start_ChildProcess(PIPE_PEER, {"--report=" + report, "print:nowhere"}, "");
    } catch (const std::exception& e) {
        error = e.what();
    }
    for (int i = 0; i < 3; ++i)
        SetStdHandle(which[i], saved[i]);

    ASSERT_EQ(error, "");
    // "printed" shows the child wrote despite having nowhere to write.
    EXPECT_THAT(peerReport(report), ElementsAre("printed", "end"));
}

}  // namespace
}  // namespace fxpipe::test
