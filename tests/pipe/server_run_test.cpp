#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pipe_test_support.h"
#include "server_run.h"

namespace fxpipe::test {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

// The server run passes the peer nothing but --pipe=NAME, so its script comes through the
// environment, which the child inherits.
class ServerRun : public ::testing::Test {
protected:
    std::string run(const std::string& program, const std::string& script) {
        // A report left by an earlier run must not pass for this run's.
        std::error_code ignored;
        std::filesystem::remove(report, ignored);
        tessaly::test::setEnvironment("TESSALY_PEER_SCRIPT", script);
        tessaly::test::setEnvironment("TESSALY_PEER_REPORT", report);
        // The peer's own deadlines and alarm end the child, and with it the run.
        Background server([&] { run_ServerWithChild(program, name, callback); });
        return server.outcome();
    }

    void TearDown() override {
        tessaly::test::unsetEnvironment("TESSALY_PEER_SCRIPT");
        tessaly::test::unsetEnvironment("TESSALY_PEER_REPORT");
    }

    TempDir dir;
    std::string name = uniquePipeName();
    std::string report = dir.file("report");
    RecordingCallback callback{[](const std::string& message) { return "got " + message; }};
};

TEST_F(ServerRun, ServesTheChildItStartedWithThePipeArgument) {
    EXPECT_EQ(run(PIPE_PEER, "pid\nconnect\nrequest:hi\nclose\nargs"), "client_exited");

    const std::vector<std::string> lines = peerReport(report);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_THAT(std::vector<std::string>(lines.begin() + 1, lines.begin() + 3),
                ElementsAre("connected", "answer:got hi"));
    EXPECT_THAT(std::vector<std::string>(lines.begin() + 4, lines.end()),
                ElementsAre("arg:" + std::string(PIPE_PEER), "arg:--pipe=" + name, "end"));
    ASSERT_THAT(lines[0], StartsWith("pid:"));
    EXPECT_TRUE(goneWithoutZombie(static_cast<std::uint32_t>(std::stoul(lines[0].substr(4)))));
}

TEST_F(ServerRun, ChildThatEndsWithoutConnectingEndsTheRun) {
    EXPECT_EQ(run(PIPE_PEER, "pid\nexit:3"), "client_exited");
    const std::vector<std::string> lines = peerReport(report);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(goneWithoutZombie(static_cast<std::uint32_t>(std::stoul(lines[0].substr(4)))));
}

// The application makes one attempt to open the pipe, as soon as it starts.
TEST_F(ServerRun, TheChildFindsThePipeOnItsFirstAttempt) {
    for (int run_ = 0; run_ < 5; ++run_) {
        EXPECT_EQ(run(PIPE_PEER, "connect-once\nrequest:hi\nclose"), "client_exited");
        const std::vector<std::string> lines = peerReport(report);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], "connected") << "attempt " << run_;
        EXPECT_EQ(lines[1], "answer:got hi");
        name = uniquePipeName();
    }
}

TEST_F(ServerRun, MissingProgramLeavesNoPipe) {
    EXPECT_EQ(run(dir.file("no such program"), ""), "error:Can't create new process");
    EXPECT_FALSE(pipeExists(name));
    EXPECT_TRUE(callback.messages().empty());
}

}  // namespace
}  // namespace fxpipe::test
