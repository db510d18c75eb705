#pragma once

// What tests need of the operating system, the same on every platform: process ids, the
// program's arguments as UTF-8, the environment, and ending or watching a process.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace tessaly::test {

std::uint32_t currentProcessId();

// The program's arguments in UTF-8, program first (on Windows read from the wide command line,
// since argv there is in the ANSI code page).
std::vector<std::string> processArguments(int argc, char** argv);

// Sets or removes an environment variable of this process; children started afterwards
// inherit it. UTF-8.
void setEnvironment(const std::string& name, const std::string& value);
void unsetEnvironment(const std::string& name);

// Ends the process `id` at once; nothing happens when it is gone already.
void killProcess(std::uint32_t id);

// True once the process `id` has gone for good (on POSIX: not even a zombie is left), false
// when it is still there after `deadline`.
bool processGone(std::uint32_t id, std::chrono::milliseconds deadline);

}  // namespace tessaly::test

namespace tessaly::test {

// Points this process's standard output at `file` (created or emptied) for as long as it
// lives; children started meanwhile inherit that file as their standard output.
class StandardOutputToFile {
public:
    explicit StandardOutputToFile(const std::string& file);
    ~StandardOutputToFile();
    StandardOutputToFile(const StandardOutputToFile&) = delete;
    StandardOutputToFile& operator=(const StandardOutputToFile&) = delete;

    bool redirected() const { return saved_ != -1; }

private:
    std::intptr_t saved_ = -1;
    std::intptr_t file_ = -1;
};

// Puts a runnable copy of the program `program` at `place` (a link where the system has
// them, a copy on Windows, where a program is found by its own file).
bool placeProgram(const std::string& program, const std::string& place);

}  // namespace tessaly::test
