#include <windows.h>

#include <shellapi.h>

#include "command_line_quoting.h"
#include "elevation_codes.h"
#include "native_text.h"
#include "shell_run_win.h"

namespace win {

int runThroughShellAndWait(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& verb) {
    const std::string parameters = native::joinArguments(arguments);
    const std::wstring file = native::widen(program);
    const std::wstring wideVerb = native::widen(verb);
    const std::wstring wideParameters = native::widen(parameters);

    SHELLEXECUTEINFOW run{};
    run.cbSize = sizeof run;
    // The process handle is what the exit code is read from; no asynchronous hand-over, so
    // the process has been created when the call returns.
    run.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    run.lpVerb = wideVerb.c_str();
    run.lpFile = file.c_str();
    run.lpParameters = wideParameters.c_str();
    run.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&run) || run.hProcess == nullptr) {
        return kElevatedNotStarted;
    }
    DWORD code = 0;
    const bool read = WaitForSingleObject(run.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                      GetExitCodeProcess(run.hProcess, &code);
    CloseHandle(run.hProcess);
    if (!read) {
        return kElevatedCodeUnreadable;
    }
    return static_cast<int>(code);
}

}  // namespace win
