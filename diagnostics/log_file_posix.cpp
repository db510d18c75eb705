#include "log_file.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace toolbox {

namespace {

// 0 when the opened folder `dir` is a folder of the current user that nobody else may enter.
bool is_private(int dir) {
    struct stat info {};
    return ::fstat(dir, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// Opens the folder itself without following a link and checks, on the opened folder, that it
// is ours alone: checking the path first and opening it afterwards would leave a window in
// which the folder could be swapped.
int open_private_folder(const std::string& path) {
    int dir = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) {
        return -1;
    }
    if (!is_private(dir)) {
        ::close(dir);
        return -1;
    }
    return dir;
}

std::string absolute_variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? value : "";
}

// Creates the missing folders of `path` (owner-only), like mkdir -p; existing ones are left
// as they are.
void make_folders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        ::mkdir(path.substr(0, slash).c_str(), S_IRWXU);
        if (slash == std::string::npos) {
            return;
        }
    }
}

// Where the user's state files belong ($XDG_STATE_HOME, else ~/.local/state), or empty.
std::string state_folder() {
    const std::string given = absolute_variable("XDG_STATE_HOME");
    if (!given.empty()) {
        return given;
    }
    const std::string home = absolute_variable("HOME");
    return home.empty() ? "" : home + "/.local/state";
}

std::string lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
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
        if (!S_ISDIR(info.st_mode) && ::unlink(path.c_str()) != 0) {
            return false;
        }
    }
    if (::mkdir(path.c_str(), S_IRWXU) != 0 && errno != EEXIST) {
        return false;
    }
    // Someone may have raced us to the name; judge whatever is there now.
    const int dir = open_private_folder(path);
    if (dir < 0) {
        return false;
    }
    ::close(dir);
    return true;
}

std::string log_folder(const std::string& dir_name) {
    // The user's state folder first: nobody else can put anything in the way there. A user
    // without one, or whose folder is refused, logs to a name of the user's own in the
    // temporary folder.
    const std::string state = state_folder();
    if (!state.empty()) {
        make_folders(state);
        const std::string folder = state + "/" + lower(dir_name);
        if (prepare_private_folder(folder)) {
            return folder;
        }
    }
    const std::string folder =
        temporary_folder() + "/" + dir_name + "-" + std::to_string(::geteuid());
    return prepare_private_folder(folder) ? folder : "";
}

void write_debugger_output(const char*) {}

LogFile::~LogFile() {
    close();
}

bool LogFile::open(const std::string& dir_name, const std::string& file_name) {
    close();
    const std::string folder = log_folder(dir_name);
    if (folder.empty()) {
        return false;
    }
    const int dir = open_private_folder(folder);
    if (dir < 0) {
        return false;
    }
    // Without O_NONBLOCK a pipe planted under the file's name would hold the program in open
    // until someone read it.
    const int fd = ::openat(dir, file_name.c_str(),
                            O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    ::close(dir);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::ftruncate(fd, 0) != 0) {
        ::close(fd);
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
