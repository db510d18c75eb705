#pragma once

// The client end of the pipe. Blocking, used by one thread at a time.

#include <string>

#include "pipe_common.h"

namespace fxpipe {

class LocalSocketClient {
public:
    // Opens the pipe. Returns true, or throws std::runtime_error:
    //   "connect_server:Could not open pipe. GLE=<code>\n" (2 when no server has created the
    //   pipe yet; there is no retry for that case),
    //   "connect_server:Could not open pipe: 20 second wait timed out." when the pipe stayed
    //   busy for 20 seconds.
    virtual bool connect_server() = 0;

    // Writes `message` as one message when connected; does nothing otherwise. Write failures
    // are not reported: a broken pipe shows at the next receive.
    virtual void send_MessageToServer(const std::string& message) = 0;

    // Blocks until one whole message has arrived and returns it; returns "" when not connected.
    // Throws std::runtime_error "receive_MessageFromServer:Broken pipe" when the server has
    // closed the pipe, and "receive_MessageFromServer:Message too long, ..." for a message
    // larger than kMaxMessageSize, after which the client is no longer connected; any other
    // read failure, even in the middle of a message, throws
    // "receive_MessageFromServer:Could not read pipe. GLE=<code>\n" and never returns part of
    // a message.
    virtual std::string receive_MessageFromServer() = 0;

protected:
    // Not deletable through the interface: owners hold the implementation.
    ~LocalSocketClient() = default;
};

class LocalSocketClientImpl final : public LocalSocketClient {
public:
    // Stores the path of `name` (see make_PipePath); not connected.
    explicit LocalSocketClientImpl(const std::string& name);
    // Closes the pipe: the server's next read fails.
    ~LocalSocketClientImpl();

    LocalSocketClientImpl(const LocalSocketClientImpl&) = delete;
    LocalSocketClientImpl& operator=(const LocalSocketClientImpl&) = delete;

    bool connect_server() override;
    void send_MessageToServer(const std::string& message) override;
    std::string receive_MessageFromServer() override;

    // The connected pipe, or kNoPipe when not connected. Still owned by this object.
    PipeHandle handle() const { return connected ? pipe : kNoPipe; }

private:
    bool connected = false;
    std::string path;
    PipeHandle pipe = kNoPipe;
};

}  // namespace fxpipe
