#include "server_run.h"

#include <memory>

namespace fxpipe {

void run_ServerWithChild(const std::string& programPath, const std::string& pipeName,
                         IServerCallback& callback) {
    // Declared before the server so that the server, and with it the pipe, goes first when an
    // exception ends the run.
    std::unique_ptr<ChildProcess> child;
    LocalSocketServerImpl server(pipeName, callback);
    // The pipe exists before the child starts. A child that reached its connect first would
    // fail to open the pipe and end, and its end would read as the normal end of the job. If
    // the child cannot start, the server's destruction takes the pipe away again.
    server.create_Pipe();
    child = start_ChildProcess(programPath, {"--pipe=" + pipeName}, "");
    server.connect(child.get());
}

}  // namespace fxpipe
