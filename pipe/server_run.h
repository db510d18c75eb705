#pragma once

// One complete server run around one child process: the plug-in's side of a labelling job.

#include <string>

#include "local_socket_server.h"

namespace fxpipe {

// Starts `programPath` with the single argument "--pipe=" + pipeName, creates the pipe
// `pipeName`, waits for that child to connect and answers its messages through `callback`
// (not owned), all on the calling thread, which it blocks for the whole run. Never returns
// normally: client_exited when the child closed the conversation or ended, otherwise the
// error of start_ChildProcess ("Can't create new process", before any pipe exists), of
// LocalSocketServer::connect, or of the callback. When it throws, the pipe has already been
// released; the child is not waited for.
[[noreturn]] void run_ServerWithChild(const std::string& programPath, const std::string& pipeName,
                                      IServerCallback& callback);

}  // namespace fxpipe
