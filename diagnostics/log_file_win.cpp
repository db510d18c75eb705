#include <windows.h>

#include <aclapi.h>

#include "log_file.h"
#include "native_text.h"
#include "user_security_win.h"

namespace toolbox {

namespace {

HANDLE handle_of(NativeFile file) {
    return reinterpret_cast<HANDLE>(file);
}

bool is_link(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Whether the entry at `path` (never followed if it is a link) belongs to the current user.
bool owned_by_user(const std::wstring& path) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                              nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
        return false;
    }
    const bool ours = native::isCurrentUser(owner);
    LocalFree(descriptor);
    return ours;
}

// A folder of the user's, not a link: what may hold the log.
bool is_private_folder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           !is_link(attributes) && owned_by_user(path);
}

// Holds the folder open without sharing delete, so it cannot be renamed or replaced while the
// file inside is opened; checked again on the handle itself.
HANDLE open_folder(const std::wstring& path) {
    const HANDLE folder = CreateFileW(
        path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        return folder;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(folder, &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        is_link(information.dwFileAttributes)) {
        CloseHandle(folder);
        return INVALID_HANDLE_VALUE;
    }
    return folder;
}

}  // namespace

std::string temporary_folder() {
    wchar_t buffer[MAX_PATH + 2] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 2, buffer);
    std::string folder = native::narrow(buffer, length <= MAX_PATH + 1 ? length : 0);
    while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/')) {
        folder.pop_back();
    }
    return folder;
}

bool prepare_private_folder(const std::string& path) {
    const std::wstring folder = native::widen(path);
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (is_link(attributes) || !owned_by_user(folder)) {
            return false;
        }
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return true;
        }
        if (!DeleteFileW(folder.c_str())) {
            return false;
        }
    }
    // Only the user may enter it, whatever the temporary folder above allows.
    native::SecurityDescriptor descriptor = native::currentUserOnlyDescriptor();
    if (!descriptor) {
        return false;
    }
    SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), descriptor.get(), FALSE};
    if (!CreateDirectoryW(folder.c_str(), &security) && GetLastError() != ERROR_ALREADY_EXISTS) {
        return false;
    }
    // Someone may have raced us to the name; judge whatever is there now.
    return is_private_folder(folder);
}

std::string log_folder(const std::string& dir_name) {
    const std::string folder = temporary_folder() + "\\" + dir_name;
    return prepare_private_folder(folder) ? folder : std::string();
}

void write_debugger_output(const char* text) {
    OutputDebugStringW(native::widen(text).c_str());
}

LogFile::~LogFile() {
    close();
}

bool LogFile::open(const std::string& dir_name, const std::string& file_name) {
    close();
    const std::string folder = log_folder(dir_name);
    if (folder.empty()) {
        return false;
    }
    const HANDLE held = open_folder(native::widen(folder));
    if (held == INVALID_HANDLE_VALUE) {
        return false;
    }
    // Deny-none sharing: others may read the log while it is written. A link in the file's
    // place is opened as itself and refused below, never followed.
    const HANDLE file =
        CreateFileW(native::widen(folder + "\\" + file_name).c_str(), GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    CloseHandle(held);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file, &information) ||
        (information.dwFileAttributes &
         (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        CloseHandle(file);
        return false;
    }
    file_ = reinterpret_cast<NativeFile>(file);
    return true;
}

void LogFile::write(const std::string& text) {
    if (!is_open()) {
        return;
    }
    // A text file of this system: lines end in CR LF.
    std::string lines;
    lines.reserve(text.size() + 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
            lines += '\r';
        }
        lines += text[i];
    }
    const char* data = lines.data();
    std::size_t left = lines.size();
    while (left > 0) {
        DWORD written = 0;
        if (!WriteFile(handle_of(file_), data, static_cast<DWORD>(left), &written, nullptr) ||
            written == 0) {
            return;
        }
        data += written;
        left -= written;
    }
}

void LogFile::close() {
    if (is_open()) {
        CloseHandle(handle_of(file_));
        file_ = invalidNativeFile;
    }
}

}  // namespace toolbox
