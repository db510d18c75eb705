#pragma once

// Starting a program as a child process.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pipe_common.h"

namespace fxpipe {

// One started child process. The owner holds it for as long as it wants to watch the child;
// it is used by one thread at a time.
//
// Destruction releases the handle and never waits for the child. On POSIX a child that has
// not been collected yet is collected in the background as soon as it ends, so no child is
// left behind as a zombie.
class ChildProcess {
public:
    // Takes over `handle`; kNoProcess describes a process that cannot be watched (it counts
    // as ended).
    ChildProcess(ProcessHandle handle, std::uint32_t id);
    ~ChildProcess();

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // True while the process runs. A query that fails counts as ended. Never blocks.
    bool isRunning();

    ProcessHandle processHandle;  // POSIX: the process id until the child has been collected
    std::uint32_t processId;      // what the child's peer credentials show
};

// Starts `programPath` itself (no shell, no search of PATH) with `arguments` passed unchanged
// and in order after the program's own path. The child inherits the caller's standard input,
// output and error and its environment, and starts in `workingDirectory`, or in the caller's
// current directory when that is empty. Throws std::runtime_error "Can't create new process"
// when the program cannot be started. The caller owns the result.
std::unique_ptr<ChildProcess> start_ChildProcess(const std::string& programPath,
                                                 const std::vector<std::string>& arguments,
                                                 const std::string& workingDirectory);

}  // namespace fxpipe
