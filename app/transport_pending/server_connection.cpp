/*
 * Connecting always throws std::runtime_error, so no pipe connection is ever made here.
 */
#include "server_connection.h"

#include <stdexcept>

namespace fxpipe {

std::unique_ptr<IServerConnection> create_ServerConnection(const std::string&) {
    throw std::runtime_error("connect_server:the pipe transport is not part of this build");
}

}  // namespace fxpipe
