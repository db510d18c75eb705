// Socket files that servers which died left behind: removed by the next server to start.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "local_socket_server.h"
#include "pipe_test_support.h"
#include "scoped_variable.h"
#include "socket_folder_posix.h"

namespace fxpipe::test {
namespace {

std::string echo(const std::string& message) {
    return message;
}

std::string socketFileOf(const std::string& name) {
    std::string file;
    EXPECT_EQ(posix::find_SocketFile(make_PipePath(name), false, file), 0);
    return file;
}

// A server that died (the editor crashed) leaves its socket file and its unheld lock behind;
// the next server to start removes them, and leaves a live server's alone.
TEST(PipeCreation, RemovesTheSocketFilesOfServersThatDied) {
    TempDir runtime;
    const tessaly::test::ScopedVariable runtimeFolder("XDG_RUNTIME_DIR", runtime.file("").c_str());

    RecordingCallback unused(echo);
    const std::string liveName = uniquePipeName();
    LocalSocketServerImpl live(liveName, unused);
    live.create_Pipe();
    const std::string liveFile = socketFileOf(liveName);
    const std::string folder = liveFile.substr(0, liveFile.rfind('/'));

    // Two that died, and one of an older Tessaly, which takes no lock and may still be live.
    std::vector<std::string> dead;
    std::string older;
    for (const bool withLock : {true, true, false}) {
        const std::string file = folder + "/" + uniquePipeName();
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", file.c_str());
        const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
        if (withLock) {
            touch(file + ".lock");
            dead.push_back(file);
        } else {
            older = file;
        }
    }
    touch(folder + "/not-a-socket");

    LocalSocketServerImpl next(uniquePipeName(), unused);
    next.create_Pipe();

    for (const std::string& file : dead) {
        EXPECT_FALSE(exists(file)) << file;
        EXPECT_FALSE(exists(file + ".lock")) << file;
    }
    EXPECT_TRUE(exists(liveFile));
    EXPECT_TRUE(exists(liveFile + ".lock"));
    EXPECT_TRUE(exists(older));
    EXPECT_TRUE(exists(folder + "/not-a-socket"));
}

}  // namespace
}  // namespace fxpipe::test
