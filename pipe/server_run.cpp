#include "server_run.h"

#include <memory>

namespace fxpipe {

void run_ServerWithChild(const std::string& programPath, const std::string& pipeName,
                         IServerCallback& callback) {
    // Declared before the server so that the server, and with it the pipe, goes first when an
    // exception ends the run.
    std::unique_ptr<ChildProcess> child;
    LocalSocketServerImpl server(pipeName, callback);
    // The child starts before the pipe exists: it takes far longer to reach its connect than
    // the server takes to create the pipe.
    child = start_ChildProcess(programPath, {"--pipe=" + pipeName}, "");
    server.connect(child.get());
}

}  // namespace fxpipe
