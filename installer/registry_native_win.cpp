#include <windows.h>

#include "native_text.h"
#include "registry_native.h"

namespace registry {
namespace {

// Opens the key for reading, always in the 64-bit view: "WOW6432Node" in a path names the
// 32-bit programs' part itself. Null when it cannot be opened.
HKEY openKey(const std::string& keyPath) {
    const std::string::size_type cut = keyPath.find('\\');
    const std::string hiveName = keyPath.substr(0, cut);
    HKEY hive = nullptr;
    if (hiveName == "HKEY_LOCAL_MACHINE" || hiveName == "HKLM") {
        hive = HKEY_LOCAL_MACHINE;
    } else if (hiveName == "HKEY_CURRENT_USER" || hiveName == "HKCU") {
        hive = HKEY_CURRENT_USER;
    } else {
        return nullptr;
    }
    const std::wstring subkey =
        cut == std::string::npos ? std::wstring() : native::widen(keyPath.substr(cut + 1));
    HKEY key = nullptr;
    if (RegOpenKeyExW(hive, subkey.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS) {
        return nullptr;
    }
    return key;
}

class OpenKey {
public:
    explicit OpenKey(const std::string& keyPath) : key(openKey(keyPath)) {}
    ~OpenKey() {
        if (key != nullptr) {
            RegCloseKey(key);
        }
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;

    HKEY key;
};

}  // namespace

std::string refusal() {
    return std::string();
}

std::vector<std::string> subkeyNames(const std::string& keyPath) {
    OpenKey open(keyPath);
    std::vector<std::string> names;
    if (open.key == nullptr) {
        return names;
    }
    // Key names are at most 255 characters.
    wchar_t name[256];
    for (DWORD index = 0;; ++index) {
        DWORD length = 256;
        const LSTATUS status =
            RegEnumKeyExW(open.key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status != ERROR_SUCCESS) {
            break;
        }
        names.push_back(native::narrow(name, length));
    }
    return names;
}

bool readText(const std::string& keyPath, const std::string& name, std::string& value) {
    OpenKey open(keyPath);
    if (open.key == nullptr) {
        return false;
    }
    const std::wstring valueName = native::widen(name);
    // Expandable texts are returned as stored, as the registry's other readers show them.
    const DWORD types = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
    DWORD size = 0;
    if (RegGetValueW(open.key, nullptr, valueName.c_str(), types, nullptr, nullptr, &size) !=
        ERROR_SUCCESS) {
        return false;
    }
    // The value may grow between the two reads; then ask again.
    for (int attempt = 0; attempt < 4; ++attempt) {
        std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
        DWORD bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
        const LSTATUS status =
            RegGetValueW(open.key, nullptr, valueName.c_str(), types, nullptr, text.data(), &bytes);
        if (status == ERROR_SUCCESS) {
            text.resize(bytes / sizeof(wchar_t));
            while (!text.empty() && text.back() == L'\0') {
                text.pop_back();
            }
            value = native::narrow(text);
            return true;
        }
        if (status != ERROR_MORE_DATA) {
            return false;
        }
        size = bytes;
    }
    return false;
}

}  // namespace registry
