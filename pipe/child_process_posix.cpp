#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <thread>

#include "child_process.h"
#include "spawn_settings_posix.h"

extern char** environ;

namespace fxpipe {

namespace {

// Collects `pid` once it ends. Only for a child that still runs when its owner lets go of it:
// the owner must never block on the child, and an uncollected child stays a zombie.
void collect_InBackground(pid_t pid) noexcept {
    try {
        std::thread([pid] {
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (...) {
        // Without a thread the child stays a zombie until this process ends; nothing better
        // can be done without blocking the caller.
    }
}

}  // namespace

ChildProcess::ChildProcess(ProcessHandle handle, std::uint32_t id)
    : processHandle(handle), processId(id) {}

ChildProcess::~ChildProcess() {
    if (isRunning()) {
        collect_InBackground(static_cast<pid_t>(processHandle));
    }
}

bool ChildProcess::isRunning() {
    if (processHandle == kNoProcess) {
        return false;
    }
    const pid_t pid = static_cast<pid_t>(processHandle);
    pid_t result;
    do {
        result = ::waitpid(pid, nullptr, WNOHANG);
    } while (result < 0 && errno == EINTR);
    if (result == 0) {
        return true;
    }
    // Collected now, or not ours to collect: either way the id must not be waited for again,
    // as it may soon name another process.
    processHandle = kNoProcess;
    return false;
}

std::unique_ptr<ChildProcess> start_ChildProcess(const std::string& programPath,
                                                 const std::vector<std::string>& arguments,
                                                 const std::string& workingDirectory) {
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(programPath.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    native::SpawnSettings settings;
    if (!workingDirectory.empty() &&
        ::posix_spawn_file_actions_addchdir_np(&settings.actions, workingDirectory.c_str()) != 0) {
        throw std::runtime_error("Can't create new process");
    }
    pid_t pid = 0;
    if (::posix_spawn(&pid, programPath.c_str(), &settings.actions, &settings.attributes,
                      argv.data(), environ) != 0) {
        throw std::runtime_error("Can't create new process");
    }
    return std::make_unique<ChildProcess>(pid, static_cast<std::uint32_t>(pid));
}

}  // namespace fxpipe
