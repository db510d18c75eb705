#include "socket_folder_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "pipe_common.h"

namespace fxpipe::posix {
namespace {

// 0 when `folder` is a folder of the current user that nobody else may enter, else errno.
int check_PrivateFolder(const std::string& folder) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) {
        return errno;
    }
    if (S_ISLNK(info.st_mode)) {
        return ELOOP;
    }
    if (!S_ISDIR(info.st_mode)) {
        return ENOTDIR;
    }
    if (info.st_uid != ::geteuid() || (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        return EACCES;
    }
    return 0;
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The folders pipes may live in, best first.
std::vector<std::string> candidate_Folders() {
    std::vector<std::string> candidates;
    const std::string runtime = environment("XDG_RUNTIME_DIR");
    if (!runtime.empty() && runtime[0] == '/' && check_PrivateFolder(runtime) == 0) {
        candidates.push_back(runtime + "/tessaly");
    }
    std::string temp = environment("TMPDIR");
    if (temp.empty() || temp[0] != '/') {
        temp = "/tmp";
    }
    candidates.push_back(temp + "/tessaly-" + std::to_string(::geteuid()));
    // In a shared temporary folder another user can take that name first. Nobody else can
    // make anything in the user's own cache folder; its name carries the host's, since a home
    // folder may be shared between machines and a socket file only works on its own.
    std::string cache = environment("XDG_CACHE_HOME");
    if (cache.empty() || cache[0] != '/') {
        const std::string home = environment("HOME");
        cache = home.empty() || home[0] != '/' ? "" : home + "/.cache";
    }
    if (!cache.empty()) {
        char host[256] = {};
        ::gethostname(host, sizeof host - 1);
        candidates.push_back(cache + "/tessaly-pipes-" + host);
    }
    return candidates;
}

}  // namespace

int find_SocketFolder(bool create, std::string& folder) {
    // Server and client walk the same list and take the first folder that is the user's
    // alone, so a squatted name sends both to the next one. A client may find a folder the
    // server has not made yet: that is "no pipe yet" (ENOENT), as long as any is missing.
    int first = 0;
    bool missing = false;
    for (const std::string& candidate : candidate_Folders()) {
        if (create) {
            // mkdir never follows a link at the last component, so a planted link fails with
            // EEXIST and is then refused by the check below.
            const std::size_t parent = candidate.rfind('/');
            ::mkdir(candidate.substr(0, parent).c_str(), S_IRWXU);
            ::mkdir(candidate.c_str(), S_IRWXU);
        }
        const int error = check_PrivateFolder(candidate);
        if (error == 0) {
            folder = candidate;
            return 0;
        }
        missing = missing || error == ENOENT;
        first = first != 0 ? first : error;
    }
    return missing ? ENOENT : first;
}

int find_SocketFile(const std::string& path, bool create, std::string& file) {
    const std::string prefix = kPipePrefix;
    const std::string name = make_PipePath(path).substr(prefix.size());
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string("/\0", 2)) != std::string::npos) {
        return EINVAL;
    }
    std::string folder;
    if (const int error = find_SocketFolder(create, folder)) {
        return error;
    }
    std::string candidate = folder + "/" + name;
    if (candidate.size() >= sizeof(sockaddr_un::sun_path)) {
        return ENAMETOOLONG;
    }
    file = candidate;
    return 0;
}

namespace {

constexpr char kLockSuffix[] = ".lock";

}  // namespace

int lock_SocketFile(const std::string& file, int& lock) {
    const std::string name = file + kLockSuffix;
    const int fd =
        ::open(name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        return errno;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno == EWOULDBLOCK ? EADDRINUSE : errno;
        ::close(fd);
        return error;
    }
    lock = fd;
    return 0;
}

void unlock_SocketFile(const std::string& file, int lock) {
    ::unlink((file + kLockSuffix).c_str());
    ::close(lock);
}

void remove_StaleSockets(const std::string& folder) {
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) {
        return;
    }
    DIR* entries = ::fdopendir(dir);
    if (entries == nullptr) {
        ::close(dir);
        return;
    }
    // Names starting with a dot are a starting server's temporary names, gone a moment later.
    std::vector<std::string> sockets;
    while (const dirent* entry = ::readdir(entries)) {
        struct stat info {};
        if (entry->d_name[0] != '.' &&
            ::fstatat(dir, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISSOCK(info.st_mode)) {
            sockets.push_back(entry->d_name);
        }
    }
    for (const std::string& socket : sockets) {
        const std::string lockName = socket + kLockSuffix;
        // A socket without a lock file is left alone: it may belong to a live server of an
        // older Tessaly, which took none.
        const int lock = ::openat(dir, lockName.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (lock < 0) {
            continue;
        }
        if (::flock(lock, LOCK_EX | LOCK_NB) == 0) {
            ::unlinkat(dir, socket.c_str(), 0);
            ::unlinkat(dir, lockName.c_str(), 0);
        }
        ::close(lock);
    }
    ::closedir(entries);
}

}  // namespace fxpipe::posix
