#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "regular_file.h"

namespace native {

OpenResult openRegularFile(const std::string& utf8Path, Links links, NativeFile* file,
                           std::int64_t* size, std::string* error) {
    // O_NONBLOCK: a FIFO opened for reading would otherwise wait for a writer, and some devices
    // wait for a carrier. It changes nothing for a regular file's reads. O_NOCTTY: a terminal
    // named in the input must not become the program's controlling terminal.
    const int flags =
        O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (links == Links::Refuse ? O_NOFOLLOW : 0);
    const int fd = ::open(utf8Path.c_str(), flags);
    if (fd < 0) {
        const int code = errno;
        if (code == ENOENT || code == ENOTDIR)
            return OpenResult::Missing;
        if (code == ELOOP && links == Links::Refuse)
            return OpenResult::Link;
        // What opening a socket gives.
        if (code == ENXIO)
            return OpenResult::NotRegular;
        *error = std::strerror(code);
        return OpenResult::Failed;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        *error = std::strerror(errno);
        ::close(fd);
        return OpenResult::Failed;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return OpenResult::NotRegular;
    }
    *file = fd;
    *size = info.st_size;
    return OpenResult::Opened;
}

std::int64_t readFile(NativeFile file, char* buffer, std::int64_t count, std::string* error) {
    for (;;) {
        const ssize_t got = ::read(static_cast<int>(file), buffer, static_cast<size_t>(count));
        if (got >= 0)
            return got;
        if (errno != EINTR) {
            *error = std::strerror(errno);
            return -1;
        }
    }
}

void closeFile(NativeFile file) {
    ::close(static_cast<int>(file));
}

}  // namespace native
