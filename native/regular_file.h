#pragma once

// Opening a file named by outside input (a drawing's link, an installation plan, the registry
// stand-in) for reading, only when it is a regular file. It never waits: a FIFO or a device
// planted under the name would otherwise hold the reader in the open. The type is checked on
// the opened file, not on the path beforehand, so nothing can be swapped in between.
// Qt-free; names are UTF-8. Any thread; a file is used by one thread at a time.

#include <cstdint>
#include <string>

namespace native {

// An open file, as an integer wide enough for every platform's kind.
using NativeFile = std::intptr_t;

enum class OpenResult {
    Opened,      // a regular file, open for reading
    Missing,     // nothing is there
    NotRegular,  // a folder, FIFO, socket, device...
    Link,        // a symbolic link, when links are not followed
    Failed,      // the system refused: `*error` says why
};

enum class Links { Follow, Refuse };

// Opens `utf8Path` for reading. Only Opened leaves a file open, with its size in `*size`; the
// caller closes it with closeFile. With Links::Refuse, a symbolic link in the last name is
// not followed but reported as Link.
OpenResult openRegularFile(const std::string& utf8Path, Links links, NativeFile* file,
                           std::int64_t* size, std::string* error);

// Reads up to `count` bytes into `buffer`: the number read, 0 at the end of the file, -1 on an
// error (with the system's reason in `*error`).
std::int64_t readFile(NativeFile file, char* buffer, std::int64_t count, std::string* error);

void closeFile(NativeFile file);

}  // namespace native
