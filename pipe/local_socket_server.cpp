/*
 * Holds the server code both platforms share: storing the callback and pipe path, and turning each
 * message the read loop receives into one written answer.
 */
#include "local_socket_server.h"

namespace fxpipe {

LocalSocketServerImpl::LocalSocketServerImpl(const std::string& name, IServerCallback& callback_)
    : callback(&callback_), path(make_PipePath(name)) {}

void LocalSocketServerImpl::answer_MessageFromClient(const std::string& message) {
    if (message.empty()) {
        return;
    }
    // Thrown out through the read loop and connect, this ends the run normally.
    if (message == kCloseLine) {
        throw client_exited();
    }
    std::string answer = callback->process_MessageFromClient(message);
    if (answer.empty()) {
        answer = kNothingLine;
    }
    write_MessageToClient(answer);
}

}  // namespace fxpipe
