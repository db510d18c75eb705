#include <windows.h>

#include "native_text.h"
#include "symbolic_link_native.h"

bool createFileSymbolicLink(const std::string& link, const std::string& target) {
    const std::wstring linkPath = native::widen(link);
    // A file link (flags 0); creating it fails when something is at `link` already.
    if (!CreateSymbolicLinkW(linkPath.c_str(), native::widen(target).c_str(), 0)) {
        return false;
    }
    // Success is judged by what is there: a system that reports success without making the
    // link (Wine does) must not pass for an installed plug-in.
    const DWORD attributes = GetFileAttributesW(linkPath.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}
