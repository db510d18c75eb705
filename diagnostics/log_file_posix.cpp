#include "log_file.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace toolbox {

namespace {

// Opens the folder itself without following a link and checks, on the opened folder, that it
// is ours: checking the path first and opening it afterwards would leave a window in which
// the folder could be swapped.
int open_private_folder(const std::string& path) {
    int dir = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) {
        return -1;
    }
    struct stat info {};
    if (::fstat(dir, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(dir);
        return -1;
    }
    return dir;
}

}  // namespace

std::string temporary_folder() {
    const char* tmpdir = std::getenv("TMPDIR");
    std::string folder = (tmpdir != nullptr && *tmpdir != '\0') ? tmpdir : "/tmp";
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

bool prepare_private_folder(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0) {
        if (S_ISLNK(info.st_mode) || info.st_uid != ::geteuid()) {
            return false;
        }
        if (S_ISDIR(info.st_mode)) {
            return true;
        }
        if (::unlink(path.c_str()) != 0) {
            return false;
        }
    }
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    // Someone may have raced us to the name; judge whatever is there now.
    if (::lstat(path.c_str(), &info) != 0) {
        return false;
    }
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

void write_debugger_output(const char*) {}

LogFile::~LogFile() {
    close();
}

bool LogFile::open(const std::string& dir_name, const std::string& file_name) {
    close();
    const std::string folder = temporary_folder() + "/" + dir_name;
    if (!prepare_private_folder(folder)) {
        return false;
    }
    const int dir = open_private_folder(folder);
    if (dir < 0) {
        return false;
    }
    const int fd = ::openat(dir, file_name.c_str(),
                            O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    ::close(dir);
    if (fd < 0) {
        return false;
    }
    file_ = fd;
    return true;
}

void LogFile::write(const std::string& text) {
    if (!is_open()) {
        return;
    }
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(static_cast<int>(file_), data, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

void LogFile::close() {
    if (is_open()) {
        ::close(static_cast<int>(file_));
        file_ = invalidNativeFile;
    }
}

}  // namespace toolbox
