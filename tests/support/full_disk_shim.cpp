// Loaded into a program under test with LD_PRELOAD, for runs that may not mount a small
// filesystem (not root): it makes the disk look full for files under FULL_DISK_FOLDER.
// Writes to such files take FULL_DISK_ROOM bytes in all; the write that crosses that line
// takes only what is left and reports the short count, as a real full disk does, and every
// later write fails with ENOSPC. Other files and descriptors are untouched.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long long room = -1;

bool underFolder(int fd) {
    const char* folder = getenv("FULL_DISK_FOLDER");
    if (!folder || !*folder)
        return false;
    char link[64];
    char target[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return false;
    target[n] = '\0';
    return std::strncmp(target, folder, std::strlen(folder)) == 0;
}

}  // namespace

extern "C" ssize_t write(int fd, const void* data, size_t size) {
    using Write = ssize_t (*)(int, const void*, size_t);
    static const Write real = reinterpret_cast<Write>(::dlsym(RTLD_NEXT, "write"));
    if (size == 0 || !underFolder(fd))
        return real(fd, data, size);
    if (room < 0) {
        const char* text = getenv("FULL_DISK_ROOM");
        room = text ? std::atoll(text) : 0;
    }
    if (room == 0) {
        errno = ENOSPC;
        return -1;
    }
    const size_t take = static_cast<long long>(size) < room ? size : static_cast<size_t>(room);
    const ssize_t wrote = real(fd, data, take);
    if (wrote > 0)
        room -= wrote;
    return wrote;
}
