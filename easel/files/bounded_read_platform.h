#pragma once

// The operating system's side of bounded_read.h, private to this folder: opening a file for
// reading without waiting, and only when it is a regular file. Qt-free; names are UTF-8.

#include <cstdint>
#include <string>

namespace easel::platform {

// An open file, as an integer wide enough for every platform's kind.
using NativeFile = std::intptr_t;

enum class OpenResult { Opened, Missing, NotRegular, Failed };

// Opens `utf8Path` for reading; Opened only for a regular file, with its size in `*size`. The
// caller closes what was opened. On Failed, `*error` holds the system's reason.
OpenResult openRegularFile(const std::string& utf8Path, NativeFile* file, std::int64_t* size,
                           std::string* error);

// Reads up to `count` bytes into `buffer`: the number read, 0 at the end of the file, -1 on an
// error (with the system's reason in `*error`).
std::int64_t readFile(NativeFile file, char* buffer, std::int64_t count, std::string* error);

void closeFile(NativeFile file);

}  // namespace easel::platform
