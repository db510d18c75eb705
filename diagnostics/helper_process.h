#pragma once

// Runs a short-lived helper program to its end and collects what it wrote on standard output.
// Used where a risky piece of work (a driver probe) must not share the caller's process.

#include <chrono>
#include <string>

namespace toolbox {

struct HelperRun {
    enum class End {
        NotStarted,  // the program could not be started; `detail` says why
        Exited,      // it ended by itself with `code`
        Signalled,   // a signal ended it; `code` is the signal's number
        TimedOut,    // it was still running at the deadline and was killed
    };
    End end = End::NotStarted;
    int code = 0;
    std::string output;  // standard output, at most kMaxOutput bytes of it
    std::string detail;

    static constexpr std::size_t kMaxOutput = 64 * 1024;
};

// Starts `program` itself (no shell, no search of PATH, no arguments) with this process's
// environment, its standard error, and standard input from nowhere, and waits at most
// `deadline` for it to end. Inherits no other descriptor of the caller's. Blocks the calling
// thread; any thread may call it. Never throws; the child is collected before it returns.
HelperRun run_helper_program(const std::string& program, std::chrono::milliseconds deadline);

}  // namespace toolbox
