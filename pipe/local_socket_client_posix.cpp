#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "error_text.h"
#include "local_socket_client.h"
#include "seqpacket_posix.h"
#include "socket_folder_posix.h"

namespace fxpipe {

using detail::raise_Error;

namespace {

constexpr int kBusyWaitSeconds = 20;

void set_SendTimeout(int fd, int seconds) {
    const timeval limit{seconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

}  // namespace

LocalSocketClientImpl::~LocalSocketClientImpl() {
    if (pipe != kNoPipe) {
        ::close(static_cast<int>(pipe));
    }
}

bool LocalSocketClientImpl::connect_server() {
    std::string file;
    if (const int error = posix::find_SocketFile(path, false, file)) {
        raise_Error("connect_server:Could not open pipe. GLE=%d\n", error);
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, file.c_str(), file.size() + 1);

    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        raise_Error("connect_server:Could not open pipe. GLE=%d\n", errno);
    }
    // While the server's queue of waiting clients is full, connect sleeps for at most the send
    // time-out and then fails with EAGAIN: that is the wait for a free pipe instance.
    set_SendTimeout(fd, kBusyWaitSeconds);
    int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    if (result != 0 && errno == EINTR) {
        // The connection goes on in the background; a second call tells how it ended.
        result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        if (result != 0 && errno == EISCONN) {
            result = 0;
        }
    }
    if (result != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EAGAIN) {
            throw std::runtime_error(
                "connect_server:Could not open pipe: 20 second wait timed out.");
        }
        raise_Error("connect_server:Could not open pipe. GLE=%d\n", error);
    }
    set_SendTimeout(fd, 0);

    if (pipe != kNoPipe) {
        ::close(static_cast<int>(pipe));
    }
    pipe = fd;
    connected = true;
    return true;
}

void LocalSocketClientImpl::send_MessageToServer(const std::string& message) {
    if (!connected) {
        return;
    }
    posix::send_Message(static_cast<int>(pipe), message);
}

std::string LocalSocketClientImpl::receive_MessageFromServer() {
    if (!connected) {
        return {};
    }
    char buffer[kChunkSize];
    std::string message;
    for (;;) {
        const posix::Piece piece = posix::receive_Piece(static_cast<int>(pipe), buffer);
        if (piece.error == EPIPE || piece.error == ECONNRESET) {
            throw std::runtime_error("receive_MessageFromServer:Broken pipe");
        }
        if (piece.error != 0) {
            // A torn packet or a bad header leaves the stream at an unknown place: handing
            // back what arrived would pass a cut message on as a whole one.
            raise_Error("receive_MessageFromServer:Could not read pipe. GLE=%d\n", piece.error);
        }
        if (message.size() + piece.size > kMaxMessageSize) {
            // The rest of the message would be read as the next answers: this conversation is
            // over.
            ::shutdown(static_cast<int>(pipe), SHUT_RDWR);
            connected = false;
            raise_Error("receive_MessageFromServer:Message too long, more than %zu bytes",
                        kMaxMessageSize);
        }
        message.append(buffer, piece.size);
        if (!piece.more) {
            return message;
        }
    }
}

}  // namespace fxpipe
