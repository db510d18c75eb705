/*
 * Opens the path itself rather than the target of a last-name link, then accepts the handle only
 * when it is a disk file that is neither a folder nor a reparse point. The handle is kept even
 * when refused, so the destructor closes every handle CreateFileW returned. readAll loops on
 * ReadFile until it returns zero bytes.
 */
#include <windows.h>

#include <string>

#include "input_file.h"
#include "native_text.h"

namespace {

// The member holds the HANDLE as an integer, and this turns it back for API calls.
HANDLE handleOf(std::intptr_t file) {
    return reinterpret_cast<HANDLE>(file);
}

}  // namespace

InputFile::InputFile(const std::string& path) {
    // FILE_FLAG_OPEN_REPARSE_POINT opens a symbolic link itself instead of its target, and
    // without FILE_FLAG_BACKUP_SEMANTICS a folder does not open at all. A named pipe opens
    // without waiting (a busy one fails at once).
    const HANDLE file = CreateFileW(native::widen(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    // Only file-not-found and path-not-found count as Missing. Any other error becomes a refusal
    // carrying its numeric code.
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            state_ = State::Missing;
        } else {
            refuse("it cannot be opened (error " + std::to_string(error) + ")");
        }
        return;
    }
    // The handle is stored before the checks so that a refused one is still closed on destruction.
    file_ = reinterpret_cast<std::intptr_t>(file);
    BY_HANDLE_FILE_INFORMATION info{};
    // GetFileType turns away pipes and character devices. The || short-circuits, so `info` is read
    // only for a disk file.
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        refuse("not a regular file");
    } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        refuse("it is a symbolic link");
    } else {
        state_ = State::Open;
    }
}

InputFile::~InputFile() {
    if (file_ != -1) {
        CloseHandle(handleOf(file_));
    }
}

bool InputFile::readAll(std::string& bytes) {
    if (state_ != State::Open) {
        return false;
    }
    char buffer[16384];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(handleOf(file_), buffer, sizeof buffer, &got, nullptr)) {
            return false;
        }
        // On this synchronous handle, a successful read of zero bytes means the end of the file.
        if (got == 0) {
            return true;
        }
        bytes.append(buffer, got);
    }
}
