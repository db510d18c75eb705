#include "socket_folder_posix.h"

#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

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

}  // namespace

int find_SocketFolder(bool create, std::string& folder) {
    std::string candidate;
    const std::string runtime = environment("XDG_RUNTIME_DIR");
    if (!runtime.empty() && runtime[0] == '/' && check_PrivateFolder(runtime) == 0) {
        candidate = runtime + "/tessaly";
    } else {
        std::string temp = environment("TMPDIR");
        if (temp.empty() || temp[0] != '/') {
            temp = "/tmp";
        }
        candidate = temp + "/tessaly-" + std::to_string(::geteuid());
    }
    // mkdir never follows a link at the last component, so a planted link fails with EEXIST
    // and is then refused by the check below.
    if (create && ::mkdir(candidate.c_str(), S_IRWXU) != 0 && errno != EEXIST) {
        return errno;
    }
    if (const int error = check_PrivateFolder(candidate)) {
        return error;
    }
    folder = candidate;
    return 0;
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

}  // namespace fxpipe::posix
