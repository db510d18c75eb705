/*
 * Converts between UTF-8 and UTF-16 with the Windows code-page calls, each in two passes: one to
 * measure, one to fill.
 */
#include <windows.h>

#include "native_text.h"

namespace native {

std::wstring widen(const std::string& utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int size = static_cast<int>(utf8.size());
    // With flags 0 rather than MB_ERR_INVALID_CHARS, invalid bytes become replacement characters
    // instead of making the call fail.
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return wide;
}

std::string narrow(const wchar_t* utf16, std::size_t length) {
    // Empty input returns early, because the API fails on a zero length.
    if (length == 0) {
        return {};
    }
    const int size = static_cast<int>(length);
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, utf16, size, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16, size, text.data(), bytes, nullptr, nullptr);
    return text;
}

std::string narrow(const std::wstring& utf16) {
    return narrow(utf16.data(), utf16.size());
}

}  // namespace native
