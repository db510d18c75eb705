#pragma once

// Making a saved file durable. A rename that replaces a document is only safe once the new
// file's bytes are on the disk: otherwise a crash of the machine right after the rename can
// leave an empty or partial file under the old name, which is exactly what writing to a
// temporary file was meant to prevent. Both calls block until the disk has answered; any
// thread may call them.

#include <string>

namespace native {

// Forces everything written through the C runtime descriptor `fd` out to the disk. Returns 0,
// or the system's error code: errno, or GetLastError() on Windows, which
// std::system_category() names. A full disk can first be reported here, by filesystems that
// allocate late. The caller keeps owning `fd`.
int syncFile(int fd);

// Makes the entries of the folder `folder` (UTF-8) durable, so that a rename into it survives
// a crash. Returns 0, or the system's error code. Filesystems and systems that cannot sync a
// folder count as success: there is nothing more a program can do there.
int syncFolder(const std::string& folder);

}  // namespace native
