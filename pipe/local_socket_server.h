#pragma once

// The server end of the pipe: one conversation with one child process.

#include <array>
#include <memory>
#include <string>

#include "child_process.h"
#include "pipe_common.h"

namespace fxpipe {

// Turns one request of the client into one answer. Implemented by the plug-in's job handler.
class IServerCallback {
public:
    virtual ~IServerCallback() = default;

    // Called on the thread that runs LocalSocketServer::connect, once per non-empty message
    // except the close line, strictly one after the other. Returns the answer; an empty answer
    // reaches the client as kNothingLine. Any exception thrown here leaves `connect` and ends
    // the conversation.
    virtual std::string process_MessageFromClient(const std::string& message) = 0;
};

class LocalSocketServer {
public:
    // Creates the pipe, waits for `child` to connect while looking every kPollIntervalMs
    // whether it still runs, then answers its messages until the conversation ends. Runs
    // entirely on the calling thread and never returns normally:
    //   - client_exited when the client sent kCloseLine or the child ended before connecting;
    //   - std::runtime_error with the failure's text (pipe creation, waiting, reading; a
    //     message larger than kMaxMessageSize fails the read with EMSGSIZE);
    //   - whatever IServerCallback::process_MessageFromClient threw.
    // Only the process `child` describes is served: any other client is closed at once and
    // the server goes on waiting. `child` must outlive the call; a null child fails with
    // "Not connected" before anything is created.
    [[noreturn]] virtual void connect(ChildProcess* child) = 0;

protected:
    // Not deletable through the interface: owners hold the implementation.
    ~LocalSocketServer() = default;
};

class LocalSocketServerImpl final : public LocalSocketServer {
public:
    // Stores `callback` (not owned; must outlive this object) and the path of `name` (see
    // make_PipePath). Creates nothing yet.
    LocalSocketServerImpl(const std::string& name, IServerCallback& callback);

    // Disconnects and closes the pipe if one was created, and removes its name; a client still
    // blocked in a read sees the read fail. The object serves one conversation only: after
    // `connect` has ended it is only destroyed.
    ~LocalSocketServerImpl();

    LocalSocketServerImpl(const LocalSocketServerImpl&) = delete;
    LocalSocketServerImpl& operator=(const LocalSocketServerImpl&) = delete;

    // Creates the pipe now, so that a client started afterwards finds it at once; `connect`
    // creates it itself when this was not called. Throws the "connect:CreateNamedPipe" error.
    void create_Pipe();

    [[noreturn]] void connect(ChildProcess* child) override;

private:
    struct Endpoint;  // the named object clients open, as long as it exists
    struct EndpointDeleter {
        void operator()(Endpoint* endpoint) const;
    };

    [[noreturn]] void read_MessagesFromClient();
    void answer_MessageFromClient(const std::string& message);
    void write_MessageToClient(const std::string& message);

    IServerCallback* callback;
    ChildProcess* child = nullptr;
    std::string path;
    PipeHandle pipe = kNoPipe;                 // the connected client
    std::array<char, kChunkSize> buffer = {};  // reused by every read
    std::unique_ptr<Endpoint, EndpointDeleter> endpoint;
};

}  // namespace fxpipe
