#include "file_sync.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

namespace native {

int syncFile(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

int syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int result = syncFile(fd);
    // Some filesystems (and some network ones) refuse fsync on a folder; that says nothing
    // about the file just renamed into it.
    if (result == EINVAL || result == ENOTSUP || result == EROFS)
        result = 0;
    ::close(fd);
    return result;
}

}  // namespace native
