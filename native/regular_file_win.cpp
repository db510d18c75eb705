/*
 * Windows side of opening files named by outside input: openRegularFile opens with CreateFileW,
 * checks type, attributes and size on the handle, and hands the handle out as a NativeFile integer
 * for readFile and closeFile. Error texts come from the system's message table, in UTF-8.
 */
#include <windows.h>

#include "native_text.h"
#include "regular_file.h"

namespace native {

namespace {

HANDLE handleOf(NativeFile file) {
    return reinterpret_cast<HANDLE>(file);
}

std::string systemMessage(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // FormatMessageW allocates the text; when it finds none, the message is the bare code, such as
    // "error 5".
    std::string message = length ? narrow(text, length) : "error " + std::to_string(code);
    LocalFree(text);
    // System messages end in a line break, which is trimmed.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.pop_back();
    return message;
}

}  // namespace

OpenResult openRegularFile(const std::string& utf8Path, Links links, NativeFile* file,
                           std::int64_t* size, std::string* error) {
    // Without FILE_FLAG_BACKUP_SEMANTICS a folder is not opened at all. A named pipe's client
    // end opens without waiting (a busy pipe fails), and is then refused by its type.
    // FILE_FLAG_OPEN_REPARSE_POINT opens a symbolic link itself instead of its target.
    const DWORD flags =
        links == Links::Refuse ? FILE_FLAG_OPEN_REPARSE_POINT : FILE_ATTRIBUTE_NORMAL;
    const HANDLE h = CreateFileW(widen(utf8Path).c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // Both codes mean nothing is there: the file itself, or a folder on its path, is absent.
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
            return OpenResult::Missing;
        *error = systemMessage(code);
        return OpenResult::Failed;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    LARGE_INTEGER length{};
    // Anything that is not a disk file, or is a folder, gives NotRegular; a failed information or
    // size query is counted the same way, not as Failed.
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || !GetFileSizeEx(h, &length)) {
        CloseHandle(h);
        return OpenResult::NotRegular;
    }
    // Any reparse point counts here, not only symbolic links.
    if (links == Links::Refuse && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        CloseHandle(h);
        return OpenResult::Link;
    }
    *file = reinterpret_cast<NativeFile>(h);
    *size = length.QuadPart;
    return OpenResult::Opened;
}

std::int64_t readFile(NativeFile file, char* buffer, std::int64_t count, std::string* error) {
    DWORD got = 0;
    // Each call asks for at most 1 << 30 bytes (1 GiB), so the count fits a DWORD; a caller asking
    // for 5 GiB gets a shorter read and must loop.
    const DWORD asked = static_cast<DWORD>(count > (1 << 30) ? (1 << 30) : count);
    if (!ReadFile(handleOf(file), buffer, asked, &got, nullptr)) {
        *error = systemMessage(GetLastError());
        return -1;
    }
    return got;
}

void closeFile(NativeFile file) {
    CloseHandle(handleOf(file));
}

}  // namespace native
