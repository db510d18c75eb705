#include "file_sync.h"

#include <io.h>
#include <cerrno>

namespace native {

// _commit is the C runtime's FlushFileBuffers on the descriptor's handle.
int syncFile(int fd) {
    return ::_commit(fd) == 0 ? 0 : errno;
}

// NTFS journals its folder entries itself, and Windows offers no way to flush a folder's
// handle that a normal user may use; a rename there is as durable as it can be made.
int syncFolder(const std::string&) {
    return 0;
}

}  // namespace native
