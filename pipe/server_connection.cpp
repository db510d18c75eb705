#include "server_connection.h"

namespace fxpipe {

ServerConnection::ServerConnection(const std::string& name) : client(name) {}

std::string ServerConnection::request(const std::string& message) {
    // An unconnected client neither writes nor reads, so this returns "" as promised.
    client.send_MessageToServer(message);
    return client.receive_MessageFromServer();
}

std::unique_ptr<IServerConnection> create_ServerConnection(const std::string& name) {
    auto connection = std::make_unique<ServerConnection>(name);
    connection->client.connect_server();
    return connection;
}

}  // namespace fxpipe
