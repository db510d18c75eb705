#include <windows.h>

#include <stdexcept>

#include "error_text.h"
#include "local_socket_client.h"
#include "native_text.h"

namespace fxpipe {

using detail::raise_Error;

namespace {

constexpr DWORD kBusyWaitMs = 20000;

HANDLE handleOf(PipeHandle pipe) {
    return reinterpret_cast<HANDLE>(pipe);
}

}  // namespace

LocalSocketClientImpl::~LocalSocketClientImpl() {
    if (pipe != kNoPipe) {
        CloseHandle(handleOf(pipe));
    }
}

bool LocalSocketClientImpl::connect_server() {
    const std::wstring wide = native::widen(path);
    HANDLE handle = INVALID_HANDLE_VALUE;
    // One wait in all: while other clients keep taking the one instance, each turn would
    // otherwise start a new wait.
    const ULONGLONG end = GetTickCount64() + kBusyWaitMs;
    for (;;) {
        // Identification level only: whoever serves the name may learn who we are, but can
        // never act as us.
        handle = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            break;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_PIPE_BUSY) {
            raise_Error("connect_server:Could not open pipe. GLE=%d\n", static_cast<int>(error));
        }
        const ULONGLONG now = GetTickCount64();
        if (now >= end || !WaitNamedPipeW(wide.c_str(), static_cast<DWORD>(end - now))) {
            throw std::runtime_error(
                "connect_server:Could not open pipe: 20 second wait timed out.");
        }
    }
    if (pipe != kNoPipe) {
        CloseHandle(handleOf(pipe));
    }
    pipe = reinterpret_cast<PipeHandle>(handle);
    connected = true;
    DWORD mode = PIPE_READMODE_MESSAGE;
    if (!SetNamedPipeHandleState(handle, &mode, nullptr, nullptr)) {
        raise_Error("connect_server:SetNamedPipeHandleState failed. GLE=%d\n",
                    static_cast<int>(GetLastError()));
    }
    return true;
}

void LocalSocketClientImpl::send_MessageToServer(const std::string& message) {
    if (!connected) {
        return;
    }
    DWORD written = 0;
    WriteFile(handleOf(pipe), message.data(), static_cast<DWORD>(message.size()), &written,
              nullptr);
}

std::string LocalSocketClientImpl::receive_MessageFromServer() {
    if (!connected) {
        return {};
    }
    char buffer[kChunkSize];
    std::string message;
    for (;;) {
        DWORD read = 0;
        const BOOL whole = ReadFile(handleOf(pipe), buffer, sizeof buffer, &read, nullptr);
        const DWORD error = whole ? ERROR_SUCCESS : GetLastError();
        // A server that disconnected the pipe has gone as much as one that closed it.
        if (error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED) {
            throw std::runtime_error("receive_MessageFromServer:Broken pipe");
        }
        if (error != ERROR_SUCCESS && error != ERROR_MORE_DATA) {
            // What arrived so far is part of a message at best: never hand it on as a whole.
            raise_Error("receive_MessageFromServer:Could not read pipe. GLE=%lu\n",
                        static_cast<unsigned long>(error));
        }
        if (message.size() + read > kMaxMessageSize) {
            // The rest of the message would be read as the next answers: this conversation is
            // over, and closing our end tells the server so.
            CloseHandle(handleOf(pipe));
            pipe = kNoPipe;
            connected = false;
            // MinGW checks formats by the Microsoft runtime's rules, which have no %zu.
            raise_Error("receive_MessageFromServer:Message too long, more than %llu bytes",
                        static_cast<unsigned long long>(kMaxMessageSize));
        }
        message.append(buffer, read);
        if (whole) {
            return message;
        }
    }
}

}  // namespace fxpipe
