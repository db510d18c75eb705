#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "error_text.h"
#include "local_socket_server.h"
#include "native_text.h"
#include "user_security_win.h"

namespace fxpipe {

using detail::raise_Error;

namespace {

constexpr DWORD kPipeBufferSize = 4096;
constexpr DWORD kDefaultTimeoutMs = 1000;

HANDLE handleOf(PipeHandle pipe) {
    return reinterpret_cast<HANDLE>(pipe);
}

// One overlapped operation on the pipe and its event. The pipe is opened for overlapped use
// (so that the wait for a client can watch the child), which makes every read and write on it
// overlapped as well: each is started here and waited for at once.
class Overlapped {
public:
    Overlapped() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) { record.hEvent = event_; }
    ~Overlapped() {
        if (event_ != nullptr) {
            CloseHandle(event_);
        }
    }
    Overlapped(const Overlapped&) = delete;
    Overlapped& operator=(const Overlapped&) = delete;

    bool valid() const { return event_ != nullptr; }
    HANDLE event() const { return event_; }

    void reset() {
        ResetEvent(event_);
        const HANDLE kept = event_;
        record = OVERLAPPED{};
        record.hEvent = kept;
    }

    // Finishes an operation that was started with `started` as its immediate result. Returns
    // the operation's result; GetLastError tells why it failed.
    bool finish(HANDLE pipe, BOOL started, DWORD& transferred) {
        if (!started && GetLastError() != ERROR_IO_PENDING) {
            const DWORD error = GetLastError();
            // A message longer than the buffer still reports its first piece's size.
            GetOverlappedResult(pipe, &record, &transferred, FALSE);
            SetLastError(error);
            return false;
        }
        return GetOverlappedResult(pipe, &record, &transferred, TRUE) != FALSE;
    }

    OVERLAPPED record{};

private:
    HANDLE event_;
};

}  // namespace

// The pipe instance that clients open, until it has been handed over as the connection.
struct LocalSocketServerImpl::Endpoint {
    HANDLE instance = INVALID_HANDLE_VALUE;

    ~Endpoint() {
        if (instance != INVALID_HANDLE_VALUE) {
            DisconnectNamedPipe(instance);
            CloseHandle(instance);
        }
    }
};

void LocalSocketServerImpl::EndpointDeleter::operator()(Endpoint* endpoint) const {
    delete endpoint;
}

LocalSocketServerImpl::~LocalSocketServerImpl() {
    if (pipe != kNoPipe) {
        DisconnectNamedPipe(handleOf(pipe));
        CloseHandle(handleOf(pipe));
    }
}

void LocalSocketServerImpl::create_Pipe() {
    if (endpoint) {
        return;
    }
    // Only this user may open the pipe. The first-instance flag makes the creation fail when
    // the name is taken, so nobody can have planted an instance we would share clients with,
    // and a single instance keeps anyone from adding one later.
    native::SecurityDescriptor descriptor = native::currentUserOnlyDescriptor();
    if (!descriptor) {
        raise_Error("connect:CreateNamedPipe: Error %ld\n", static_cast<long>(GetLastError()));
    }
    SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), descriptor.get(), FALSE};
    const HANDLE instance = CreateNamedPipeW(
        native::widen(path).c_str(),
        PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
        kPipeBufferSize, kPipeBufferSize, kDefaultTimeoutMs, &security);
    if (instance == INVALID_HANDLE_VALUE) {
        raise_Error("connect:CreateNamedPipe: Error %ld\n", static_cast<long>(GetLastError()));
    }
    endpoint.reset(new Endpoint);
    endpoint->instance = instance;
}

void LocalSocketServerImpl::connect(ChildProcess* child_) {
    child = child_;
    if (child == nullptr) {
        raise_Error("Not connected");
    }
    create_Pipe();
    const HANDLE instance = endpoint->instance;
    Overlapped connection;
    if (!connection.valid()) {
        raise_Error("Not connected");
    }

    // Standard error: the editor's standard output may be a batch job's answer to a script.
    std::fputs("\nWaiting for connect...\n", stderr);

    using Clock = std::chrono::steady_clock;
    auto nextLook = Clock::now() + std::chrono::milliseconds(kPollIntervalMs);
    for (;;) {
        connection.reset();
        bool connected = false;
        if (ConnectNamedPipe(instance, &connection.record)) {
            raise_Error("Not connected");
        }
        const DWORD error = GetLastError();
        if (error == ERROR_PIPE_CONNECTED) {
            connected = true;
        } else if (error == ERROR_NO_DATA) {
            // A client opened the pipe and closed it again before we got here.
            DisconnectNamedPipe(instance);
            continue;
        } else if (error != ERROR_IO_PENDING && error != ERROR_PIPE_LISTENING) {
            raise_Error("Not connected");
        }
        // The child is looked at once per interval of waiting, however many foreign clients
        // knock in between.
        while (!connected) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(nextLook - Clock::now()).count();
            const DWORD waited =
                left > 0 ? WaitForSingleObject(connection.event(), static_cast<DWORD>(left))
                         : WAIT_TIMEOUT;
            if (waited == WAIT_OBJECT_0) {
                DWORD ignored = 0;
                connected = GetOverlappedResult(instance, &connection.record, &ignored, FALSE);
                if (!connected) {
                    break;  // the client left again at once: listen anew
                }
            } else if (waited == WAIT_FAILED) {
                CancelIo(instance);
                raise_Error("Not connected, WAIT_FAILED");
            } else if (Clock::now() >= nextLook) {
                if (!child->isRunning()) {
                    CancelIo(instance);
                    throw client_exited();
                }
                nextLook = Clock::now() + std::chrono::milliseconds(kPollIntervalMs);
            }
        }
        if (!connected) {
            DisconnectNamedPipe(instance);
            continue;
        }
        ULONG client = 0;
        if (GetNamedPipeClientProcessId(instance, &client) && client == child->processId) {
            break;
        }
        // Anyone else who found the name is not the application this run started.
        DisconnectNamedPipe(instance);
    }
    pipe = reinterpret_cast<PipeHandle>(instance);
    endpoint->instance = INVALID_HANDLE_VALUE;
    read_MessagesFromClient();
}

void LocalSocketServerImpl::read_MessagesFromClient() {
    const HANDLE handle = handleOf(pipe);
    Overlapped reading;
    for (;;) {
        std::string message;
        for (;;) {
            reading.reset();
            DWORD read = 0;
            const BOOL started = ReadFile(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                          &read, &reading.record);
            const bool whole = reading.finish(handle, started, read);
            if (!whole) {
                const DWORD error = GetLastError();
                if (error != ERROR_MORE_DATA) {
                    raise_Error("ReadFile failed with error: %d, read: %d\n",
                                static_cast<int>(error), static_cast<int>(read));
                }
            }
            // More than any real message: given up before it is buffered whole. The rest of it
            // is still waiting in the pipe, so "more data" is the code of the refusal.
            if (message.size() + read > kMaxMessageSize) {
                raise_Error("ReadFile failed with error: %d, read: %d\n",
                            static_cast<int>(ERROR_MORE_DATA),
                            static_cast<int>(message.size() + read));
            }
            message.append(buffer.data(), read);
            if (whole) {
                break;
            }
        }
        answer_MessageFromClient(message);
    }
}

void LocalSocketServerImpl::write_MessageToClient(const std::string& message) {
    // A failed write shows up as a failed read next.
    const HANDLE handle = handleOf(pipe);
    Overlapped writing;
    DWORD written = 0;
    const BOOL started = WriteFile(handle, message.data(), static_cast<DWORD>(message.size()),
                                   &written, &writing.record);
    writing.finish(handle, started, written);
}

}  // namespace fxpipe
