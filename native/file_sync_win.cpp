#include "file_sync.h"

#include <io.h>
#include <windows.h>

namespace native {

// Not the C runtime's _commit: it counts a handle that FlushFileBuffers calls invalid as
// flushed (that is how it passes consoles), which would let a bad descriptor pass for a
// synced file.
int syncFile(int fd) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE)
        return ERROR_INVALID_HANDLE;
    return ::FlushFileBuffers(handle) ? 0 : static_cast<int>(::GetLastError());
}

// NTFS journals its folder entries itself, and Windows offers no way to flush a folder's
// handle that a normal user may use; a rename there is as durable as it can be made.
int syncFolder(const std::string&) {
    return 0;
}

}  // namespace native
