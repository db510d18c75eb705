// A server that breaks off in the middle of a message: the client in pipe_peer must report an
// error, never the part that arrived as if it were the whole answer. The test plays a raw
// server on the pipe's socket file so that it can send packets the real server never would.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "case_name.h"
#include "child_process.h"
#include "pipe_common.h"
#include "pipe_test_support.h"
#include "seqpacket_posix.h"
#include "socket_folder_posix.h"

namespace fxpipe::test {
namespace {

using ::testing::ElementsAre;

struct TornCase {
    std::string name;
    std::string secondPacket;  // sent after a first packet that says the message goes on
    int error;                 // the errno the client must report
};

std::string packet(unsigned char header, const std::string& body) {
    return std::string(1, static_cast<char>(header)) + body;
}

class TornMessage : public ::testing::TestWithParam<TornCase> {};

TEST_P(TornMessage, IsAnErrorNotAShortAnswer) {
    TempDir dir;
    const std::string name = uniquePipeName();
    const std::string report = dir.file("report");
    std::string file;
    ASSERT_EQ(posix::find_SocketFile(make_PipePath(name), true, file), 0);

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", file.c_str());
    const int listener = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);

    std::unique_ptr<ChildProcess> child = start_ChildProcess(
        PIPE_PEER, {"--pipe=" + name, "--report=" + report, "raw-connect", "request:hello"}, "");
    pollfd waiting{listener, POLLIN, 0};
    ASSERT_EQ(::poll(&waiting, 1, static_cast<int>(kDeadline.count() * 1000)), 1);
    const int fd = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(fd, 0);
    char request[64];
    ASSERT_GT(::recv(fd, request, sizeof request, 0), 0);

    const std::string first = packet(posix::kMorePieces, "the first half, ");
    ASSERT_EQ(::send(fd, first.data(), first.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(first.size()));
    const std::string& second = GetParam().secondPacket;
    ASSERT_EQ(::send(fd, second.data(), second.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(second.size()));

    const std::vector<std::string> lines = peerReport(report);
    ::close(fd);
    ::close(listener);
    ::unlink(file.c_str());
    EXPECT_THAT(lines, ElementsAre("connected",
                                   "error:receive_MessageFromServer:Could not read pipe. GLE=" +
                                       std::to_string(GetParam().error) + "\\n",
                                   "end"));
}

INSTANTIATE_TEST_SUITE_P(Pipe, TornMessage,
                         ::testing::Values(TornCase{"BadHeader", packet(7, "the rest"), EPROTO},
                                           TornCase{"PacketLargerThanAChunk",
                                                    packet(posix::kLastPiece,
                                                           std::string(kChunkSize + 1, 'x')),
                                                    EMSGSIZE}),
                         tessaly::test::caseName);

}  // namespace
}  // namespace fxpipe::test
