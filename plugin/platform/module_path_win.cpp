#include <windows.h>

#include <string>

#include "module_path.h"
#include "native_text.h"

namespace plugin {
namespace {

// Its address tells which loaded module holds this code: the plug-in module when the
// platform library is linked into it.
const char kModuleAnchor = 0;

// The file name of `module`, however long.
std::wstring moduleFileName(HMODULE module) {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(module, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) {
            return {};
        }
        if (length < name.size()) {
            name.resize(length);
            return name;
        }
        name.resize(name.size() * 2);
    }
}

// The final path of the file itself, links resolved; empty when it cannot be opened.
std::wstring finalPath(const std::wstring& file) {
    const HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return {};
    }
    std::wstring path(MAX_PATH, L'\0');
    DWORD length =
        GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), 0);
    if (length >= path.size()) {
        path.resize(length + 1);
        length = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), 0);
    }
    CloseHandle(handle);
    if (length == 0 || length >= path.size()) {
        return {};
    }
    path.resize(length);
    return path;
}

}  // namespace

std::string findCompanionExecutable() {
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(&kModuleAnchor), &module)) {
        return {};
    }
    std::wstring file = moduleFileName(module);
    if (file.empty()) {
        return {};
    }
    // The host loads the module through the link in its plug-ins folder; the program lies
    // beside the module's real file.
    const std::wstring real = finalPath(file);
    if (!real.empty()) {
        file = real;
    }
    return companionBesideModule(modulePathWithoutPrefix(native::narrow(file)), '\\',
                                 "Tessaly.exe");
}

}  // namespace plugin
