/*
 * Constructs the client from its pipe path alone; it starts unconnected.
 */
#include "local_socket_client.h"

namespace fxpipe {

LocalSocketClientImpl::LocalSocketClientImpl(const std::string& name) : path(make_PipePath(name)) {}

}  // namespace fxpipe
