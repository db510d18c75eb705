#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "error_text.h"
#include "local_socket_server.h"
#include "seqpacket_posix.h"
#include "socket_folder_posix.h"

namespace fxpipe {

using detail::raise_Error;

// The listening socket and its file. The file stays until the server is destroyed, so that
// the name is in use for the whole conversation; the socket is closed once the child has been
// accepted, so that later clients are refused instead of queueing unseen.
struct LocalSocketServerImpl::Endpoint {
    int listener = -1;
    int lock = -1;  // held while the file exists: it tells the file from one of a dead server
    std::string file;

    void stop_Listening() {
        if (listener >= 0) {
            ::close(listener);
            listener = -1;
        }
    }

    ~Endpoint() {
        stop_Listening();
        if (lock >= 0) {
            ::unlink(file.c_str());
            posix::unlock_SocketFile(file, lock);
        }
    }
};

namespace {

constexpr int kBacklog = 16;

// Creates the socket file and listens on it; returns 0 or errno. The socket is bound and
// listening under a temporary name first and then linked to `file`: bound straight to `file`,
// it would be there unlistened for a moment, and a client arriving then is refused
// (ECONNREFUSED) where it expects either no pipe yet (ENOENT) or a connection. A name that
// already has a file, live or left by a crashed server, is in use: the link fails and this
// reports EADDRINUSE, as bind would.
int listen_On(const std::string& file, int& listener) {
    static std::atomic<unsigned> serial{0};
    const std::string temporary = file.substr(0, file.rfind('/') + 1) + "." +
                                  std::to_string(::getpid()) + "-" + std::to_string(serial++);
    sockaddr_un address{};
    if (temporary.size() >= sizeof address.sun_path) {
        return ENAMETOOLONG;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, temporary.c_str(), temporary.size() + 1);
    // Only a crashed process with this process id can have left it, in the user's own folder.
    ::unlink(temporary.c_str());

    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return errno;
    }
    int error = 0;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        error = errno;
        ::close(fd);
        return error;
    }
    if (::listen(fd, kBacklog) != 0) {
        error = errno;
    } else if (::link(temporary.c_str(), file.c_str()) != 0) {
        error = errno == EEXIST ? EADDRINUSE : errno;
    }
    ::unlink(temporary.c_str());
    if (error != 0) {
        ::close(fd);
        return error;
    }
    listener = fd;
    return 0;
}

// The process id of the peer of the connected socket `fd`, or 0 when it cannot be told.
pid_t peer_ProcessId(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) {
        return 0;
    }
    return credentials.pid;
}

}  // namespace

void LocalSocketServerImpl::EndpointDeleter::operator()(Endpoint* endpoint) const {
    delete endpoint;
}

LocalSocketServerImpl::~LocalSocketServerImpl() {
    if (pipe != kNoPipe) {
        ::shutdown(static_cast<int>(pipe), SHUT_RDWR);
        ::close(static_cast<int>(pipe));
    }
}

void LocalSocketServerImpl::create_Pipe() {
    if (endpoint) {
        return;
    }
    std::string file;
    int error = posix::find_SocketFile(path, true, file);
    std::unique_ptr<Endpoint, EndpointDeleter> made(new Endpoint);
    if (error == 0) {
        // What servers that died (a crashed editor) left behind goes first.
        posix::remove_StaleSockets(file.substr(0, file.rfind('/')));
        error = posix::lock_SocketFile(file, made->lock);
    }
    if (error == 0) {
        made->file = file;
        error = listen_On(file, made->listener);
        if (error != 0) {
            // The name is someone else's file: not ours to remove.
            posix::unlock_SocketFile(file, made->lock);
            made->lock = -1;
        }
    }
    if (error != 0) {
        raise_Error("connect:CreateNamedPipe: Error %ld\n", static_cast<long>(error));
    }
    endpoint = std::move(made);
}

void LocalSocketServerImpl::connect(ChildProcess* child_) {
    child = child_;
    if (child == nullptr) {
        raise_Error("Not connected");
    }
    create_Pipe();
    const int listener = endpoint->listener;

    // Standard error: the editor's standard output may be a batch job's answer to a script.
    std::fputs("\nWaiting for connect...\n", stderr);

    // The child is looked at once per interval of waiting, however many foreign clients knock
    // in between.
    using Clock = std::chrono::steady_clock;
    auto nextLook = Clock::now() + std::chrono::milliseconds(kPollIntervalMs);
    for (;;) {
        if (Clock::now() >= nextLook) {
            if (!child->isRunning()) {
                throw client_exited();
            }
            nextLook = Clock::now() + std::chrono::milliseconds(kPollIntervalMs);
        }
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(nextLook - Clock::now()).count();
        pollfd waiting{listener, POLLIN, 0};
        const int ready = left > 0 ? ::poll(&waiting, 1, static_cast<int>(left)) : 0;
        if (ready < 0 && errno != EINTR) {
            raise_Error("Not connected, WAIT_FAILED");
        }
        if (ready <= 0) {
            continue;
        }
        if ((waiting.revents & POLLNVAL) != 0) {
            raise_Error("Not connected, WAIT_FAILED");
        }
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR &&
                errno != ECONNABORTED) {
                raise_Error("Not connected");
            }
            continue;
        }
        if (peer_ProcessId(client) == static_cast<pid_t>(child->processId)) {
            pipe = client;
            endpoint->stop_Listening();
            break;
        }
        // Anyone else who found the name is not the application this run started.
        ::close(client);
    }
    read_MessagesFromClient();
}

void LocalSocketServerImpl::read_MessagesFromClient() {
    const int fd = static_cast<int>(pipe);
    for (;;) {
        std::string message;
        for (;;) {
            const posix::Piece piece = posix::receive_Piece(fd, buffer.data());
            if (piece.error != 0) {
                raise_Error("ReadFile failed with error: %d, read: %d\n", piece.error, 0);
            }
            if (message.size() + piece.size > kMaxMessageSize) {
                raise_Error("ReadFile failed with error: %d, read: %d\n", EMSGSIZE,
                            static_cast<int>(message.size() + piece.size));
            }
            message.append(buffer.data(), piece.size);
            if (!piece.more) {
                break;
            }
        }
        answer_MessageFromClient(message);
    }
}

void LocalSocketServerImpl::write_MessageToClient(const std::string& message) {
    // A failed write shows up as a failed read next.
    posix::send_Message(static_cast<int>(pipe), message);
}

}  // namespace fxpipe
