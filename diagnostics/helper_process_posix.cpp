#include "helper_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "spawn_settings_posix.h"

extern char** environ;

namespace toolbox {

namespace {

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = -1;
    }

private:
    int fd_;
};

// Reads until end of file or the size limit (true), or the deadline (false). Past the limit
// the pipe is closed, so a helper that goes on writing ends by SIGPIPE.
bool readAll(int fd, std::string& output, Clock::time_point deadline) {
    char buffer[4096];
    while (true) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, remainingMs(deadline));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return false;
        }
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return n == 0;
        }
        output.append(buffer, static_cast<std::size_t>(n));
        if (output.size() > HelperRun::kMaxOutput) {
            output.resize(HelperRun::kMaxOutput);
            return true;
        }
    }
}

// Waits for `pid` until the deadline; false when it still runs then.
bool collect(pid_t pid, int& status, Clock::time_point deadline) {
    // A helper that closed its standard output is about to end: a short poll is enough.
    while (true) {
        const pid_t result = ::waitpid(pid, &status, WNOHANG);
        if (result == pid) {
            return true;
        }
        if (result < 0 && errno != EINTR) {
            status = 0;
            return true;  // not ours to collect after all; nothing more to learn
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace

HelperRun run_helper_program(const std::string& program, std::chrono::milliseconds deadline) {
    const Clock::time_point end = Clock::now() + deadline;
    HelperRun run;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        run.detail = std::strerror(errno);
        return run;
    }
    Descriptor readEnd(fds[0]);
    Descriptor writeEnd(fds[1]);

    native::SpawnSettings settings;
    ::posix_spawn_file_actions_addopen(&settings.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&settings.actions, writeEnd.get(), STDOUT_FILENO);
    // Descriptors the caller made without close-on-exec (the connection to the plug-in among
    // them) must not live on in the helper: a helper that hangs would keep them open.
    ::posix_spawn_file_actions_addclosefrom_np(&settings.actions, STDERR_FILENO + 1);

    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &settings.actions,
                                      &settings.attributes, argv, environ);
    if (spawned != 0) {
        run.detail = std::strerror(spawned);
        return run;
    }
    writeEnd.reset();

    const bool answered = readAll(readEnd.get(), run.output, end);
    readEnd.reset();
    int status = 0;
    if (!answered || !collect(pid, status, end)) {
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        run.end = HelperRun::End::TimedOut;
        return run;
    }
    if (WIFSIGNALED(status)) {
        run.end = HelperRun::End::Signalled;
        run.code = WTERMSIG(status);
    } else {
        run.end = HelperRun::End::Exited;
        run.code = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
    }
    return run;
}

}  // namespace toolbox
