#pragma once

// What the application holds: a connected client that exchanges one request for one answer.

#include <memory>
#include <string>

#include "local_socket_client.h"

namespace fxpipe {

class IServerConnection {
public:
    virtual ~IServerConnection() = default;

    // Sends `message` and blocks the calling thread until the answer has arrived; returns ""
    // without writing when not connected. Throws the receive errors of LocalSocketClient.
    // Sending kCloseLine gets no answer: the call returns (or throws "Broken pipe") only once
    // the server has closed the pipe. One thread at a time.
    virtual std::string request(const std::string& message) = 0;

    // The connected pipe, for watching the server's end while no request is under way: it
    // turns ready when the server hangs up (its process ended or it closed the pipe). A
    // watcher never reads or writes it, and stops watching before the connection is
    // destroyed. kNoPipe when there is nothing to watch.
    virtual PipeHandle hangUpHandle() const { return kNoPipe; }
};

class ServerConnection : public IServerConnection {
public:
    // Not connected yet; create_ServerConnection is the usual way to get a connected one.
    explicit ServerConnection(const std::string& name);

    std::string request(const std::string& message) override;
    PipeHandle hangUpHandle() const override { return client.handle(); }

private:
    friend std::unique_ptr<IServerConnection> create_ServerConnection(const std::string& name);

    LocalSocketClientImpl client;
};

// Connects to the pipe `name` at once and returns the connection, owned by the caller (who
// may keep it in a shared pointer). The errors of LocalSocketClient::connect_server propagate;
// a caller never holds an unconnected connection.
std::unique_ptr<IServerConnection> create_ServerConnection(const std::string& name);

}  // namespace fxpipe
