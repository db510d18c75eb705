/*
 * Implements the test platform layer with Win32 and C runtime calls. Arguments come from the wide
 * command line, and environment changes go both to the runtime's copy and to the process block.
 * StandardOutputToFile puts a newly created file in as the standard output handle, keeping the
 * earlier handle in saved_ and the file's in file_ until the destructor restores one and closes
 * the other.
 */
#include <windows.h>

#include <stdlib.h>

#include <cstdio>

#include "command_line_win.h"
#include "native_text.h"
#include "test_platform.h"

namespace tessaly::test {

std::uint32_t currentProcessId() {
    return GetCurrentProcessId();
}

std::vector<std::string> processArguments(int, char**) {
    return native::commandLineArguments();
}

void setEnvironment(const std::string& name, const std::string& value) {
    // Both the C runtime's copy (getenv) and the process's block (what children inherit).
    _wputenv_s(native::widen(name).c_str(), native::widen(value).c_str());
    SetEnvironmentVariableW(native::widen(name).c_str(), native::widen(value).c_str());
}

void unsetEnvironment(const std::string& name) {
    // An empty value removes the variable from the C runtime's copy, and a null value removes it
    // from the process block.
    _wputenv_s(native::widen(name).c_str(), L"");
    SetEnvironmentVariableW(native::widen(name).c_str(), nullptr);
}

void killProcess(std::uint32_t id) {
    const HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, id);
    if (process != nullptr) {
        TerminateProcess(process, 1);
        CloseHandle(process);
    }
}

// A process that cannot be opened counts as gone; otherwise its handle becomes signalled when it
// ends, and WAIT_OBJECT_0 reports that this happened within the deadline.
bool processGone(std::uint32_t id, std::chrono::milliseconds deadline) {
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
    if (process == nullptr)
        return true;
    const DWORD waited = WaitForSingleObject(process, static_cast<DWORD>(deadline.count()));
    CloseHandle(process);
    return waited == WAIT_OBJECT_0;
}

}  // namespace tessaly::test

namespace tessaly::test {

StandardOutputToFile::StandardOutputToFile(const std::string& file) {
    // Made inheritable so that children started while this is standard output get the file.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE handle =
        CreateFileW(native::widen(file).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return;
    std::fflush(stdout);
    saved_ = reinterpret_cast<std::intptr_t>(GetStdHandle(STD_OUTPUT_HANDLE));
    file_ = reinterpret_cast<std::intptr_t>(handle);
    SetStdHandle(STD_OUTPUT_HANDLE, handle);
}

StandardOutputToFile::~StandardOutputToFile() {
    if (file_ == -1)
        return;
    SetStdHandle(STD_OUTPUT_HANDLE, reinterpret_cast<HANDLE>(saved_));
    CloseHandle(reinterpret_cast<HANDLE>(file_));
}

// With TRUE the copy fails when something already exists at place.
bool placeProgram(const std::string& program, const std::string& place) {
    return CopyFileW(native::widen(program).c_str(), native::widen(place).c_str(), TRUE) != FALSE;
}

}  // namespace tessaly::test
