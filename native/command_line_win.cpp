/*
 * Reads the process's arguments from the wide command line and, for a windowed program, borrows
 * the parent's console for standard output and error.
 */
#include <windows.h>

#include <shellapi.h>

#include <cstdio>

#include "command_line_win.h"
#include "native_text.h"

namespace native {

std::vector<std::string> commandLineArguments() {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    // When the split fails, the result holds no arguments at all, not even the program.
    if (wide == nullptr) {
        return arguments;
    }
    for (int i = 0; i < count; ++i) {
        arguments.push_back(narrow(wide[i]));
    }
    LocalFree(wide);
    return arguments;
}

bool attachParentConsole() {
    // Standard handles the parent handed over already lead somewhere: keep them.
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (output != nullptr && output != INVALID_HANDLE_VALUE) {
        return false;
    }
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) {
        return false;
    }
    // The C streams are reopened on the console output, since the standard handles led nowhere;
    // failures there are ignored.
    std::FILE* ignored = nullptr;
    freopen_s(&ignored, "CONOUT$", "w", stdout);
    freopen_s(&ignored, "CONOUT$", "w", stderr);
    return true;
}

}  // namespace native
