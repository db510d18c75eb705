/*
 * Implements the test platform layer with POSIX calls. Most functions wrap a single system call.
 * processGone polls the process's /proc entry through waitUntil. StandardOutputToFile swaps
 * descriptor 1 for a file and keeps the earlier descriptor in saved_ until the destructor restores
 * it.
 */
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <thread>

#include "test_platform.h"

#include "wait_until.h"

namespace tessaly::test {

std::uint32_t currentProcessId() {
    return static_cast<std::uint32_t>(getpid());
}

std::vector<std::string> processArguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

void setEnvironment(const std::string& name, const std::string& value) {
    setenv(name.c_str(), value.c_str(), 1);
}

void unsetEnvironment(const std::string& name) {
    unsetenv(name.c_str());
}

void killProcess(std::uint32_t id) {
    kill(static_cast<pid_t>(id), SIGKILL);
}

// A zombie keeps its /proc entry, so lstat fails only once the process has been reaped; waitUntil
// asks every 5 ms until the deadline.
bool processGone(std::uint32_t id, std::chrono::milliseconds deadline) {
    const std::string stat = "/proc/" + std::to_string(id) + "/stat";
    struct stat info {};
    return waitUntil([&] { return lstat(stat.c_str(), &info) != 0; }, deadline);
}

}  // namespace tessaly::test

namespace tessaly::test {

StandardOutputToFile::StandardOutputToFile(const std::string& file) {
    std::fflush(stdout);
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    saved_ = dup(1);
    // dup2 does not carry O_CLOEXEC over to descriptor 1, so children started meanwhile inherit
    // the file; the descriptor from open is closed right after.
    dup2(fd, 1);
    close(fd);
}

StandardOutputToFile::~StandardOutputToFile() {
    if (saved_ == -1)
        return;
    std::fflush(stdout);
    dup2(static_cast<int>(saved_), 1);
    close(static_cast<int>(saved_));
}

bool placeProgram(const std::string& program, const std::string& place) {
    return symlink(program.c_str(), place.c_str()) == 0;
}

}  // namespace tessaly::test
