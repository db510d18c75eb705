#pragma once

// Texts are UTF-8 inside the program and UTF-16 only at the Windows calls that need it.

#include <string>

namespace native {

// Invalid sequences are replaced, never cut off.
std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& utf16);
std::string narrow(const wchar_t* utf16, std::size_t length);

}  // namespace native
