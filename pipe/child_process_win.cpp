#include <windows.h>

#include <stdexcept>

#include "child_process.h"
#include "command_line_quoting.h"
#include "native_text.h"

namespace fxpipe {

namespace {

HANDLE handleOf(ProcessHandle handle) {
    return reinterpret_cast<HANDLE>(handle);
}

bool isStandardHandle(HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// The caller's standard handles, duplicated as inheritable for the child and closed again in
// the caller when this goes, whether or not the start succeeded.
class InheritedStandardHandles {
public:
    InheritedStandardHandles() {
        const DWORD which[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
        for (int i = 0; i < 3; ++i) {
            const HANDLE own = GetStdHandle(which[i]);
            if (isStandardHandle(own) &&
                DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &handles[i], 0, TRUE,
                                DUPLICATE_SAME_ACCESS)) {
                any = true;
            } else {
                handles[i] = nullptr;
            }
        }
    }
    ~InheritedStandardHandles() {
        for (HANDLE handle : handles) {
            if (handle != nullptr) {
                CloseHandle(handle);
            }
        }
    }
    InheritedStandardHandles(const InheritedStandardHandles&) = delete;
    InheritedStandardHandles& operator=(const InheritedStandardHandles&) = delete;

    HANDLE handles[3] = {nullptr, nullptr, nullptr};
    bool any = false;
};

}  // namespace

ChildProcess::ChildProcess(ProcessHandle handle, std::uint32_t id)
    : processHandle(handle), processId(id) {}

ChildProcess::~ChildProcess() {
    if (processHandle != kNoProcess) {
        CloseHandle(handleOf(processHandle));
    }
}

bool ChildProcess::isRunning() {
    // The handle is signalled once the process has ended. Asking its exit code instead would
    // take a child that ended with code 259 (STILL_ACTIVE) for a running one.
    return processHandle != kNoProcess &&
           WaitForSingleObject(handleOf(processHandle), 0) == WAIT_TIMEOUT;
}

std::unique_ptr<ChildProcess> start_ChildProcess(const std::string& programPath,
                                                 const std::vector<std::string>& arguments,
                                                 const std::string& workingDirectory) {
    std::wstring commandLine = native::widen(native::buildCommandLine(programPath, arguments));
    const std::wstring program = native::widen(programPath);
    const std::wstring folder = native::widen(workingDirectory);

    // The caller's own window position and show settings are not passed on.
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_FORCEOFFFEEDBACK;
    InheritedStandardHandles standard;
    if (standard.any) {
        startup.dwFlags |= STARTF_USESTDHANDLES;
        startup.hStdInput = standard.handles[0];
        startup.hStdOutput = standard.handles[1];
        startup.hStdError = standard.handles[2];
    }
    const DWORD flags = GetConsoleWindow() == nullptr ? CREATE_NO_WINDOW : 0;

    // The program is named on its own as well, so that a path with blanks can never start a
    // program named by a prefix of it.
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr,
                        standard.any ? TRUE : FALSE, flags, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &started)) {
        throw std::runtime_error("Can't create new process");
    }
    CloseHandle(started.hThread);
    return std::make_unique<ChildProcess>(reinterpret_cast<ProcessHandle>(started.hProcess),
                                          static_cast<std::uint32_t>(started.dwProcessId));
}

}  // namespace fxpipe
