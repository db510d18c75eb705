#include "input_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

InputFile::InputFile(const std::string& path) {
    // O_NONBLOCK makes the open of a pipe return at once; on the regular file that is all this
    // keeps, it changes nothing about the reads.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            state_ = State::Missing;
        } else if (errno == ELOOP) {
            refuse("it is a symbolic link");
        } else if (errno == ENXIO) {
            // What opening a socket gives.
            refuse("not a regular file");
        } else {
            refuse(std::strerror(errno));
        }
        return;
    }
    file_ = fd;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        refuse(std::strerror(errno));
    } else if (!S_ISREG(info.st_mode)) {
        refuse("not a regular file");
    } else {
        state_ = State::Open;
    }
}

InputFile::~InputFile() {
    if (file_ >= 0) {
        ::close(static_cast<int>(file_));
    }
}

bool InputFile::readAll(std::string& bytes) {
    if (state_ != State::Open) {
        return false;
    }
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(static_cast<int>(file_), buffer, sizeof buffer);
        if (got == 0) {
            return true;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}
