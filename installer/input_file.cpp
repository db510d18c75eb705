/*
 * Opens a file through the native helpers with links refused and maps each open result to a state.
 * Only the Opened case stores the handle, and the destructor closes only an Open file. readAll
 * then reads 16 KiB chunks until a zero-length read.
 */
#include "input_file.h"

#include "regular_file.h"

InputFile::InputFile(const std::string& path) {
    native::NativeFile file = 0;
    std::int64_t size = 0;
    std::string error;
    switch (native::openRegularFile(path, native::Links::Refuse, &file, &size, &error)) {
        case native::OpenResult::Opened:
            file_ = file;
            state_ = State::Open;
            break;
        case native::OpenResult::Missing:
            state_ = State::Missing;
            break;
        case native::OpenResult::NotRegular:
            refuse("not a regular file");
            break;
        case native::OpenResult::Link:
            refuse("it is a symbolic link");
            break;
        case native::OpenResult::Failed:
            // The helper's error text becomes the refusal shown in the log.
            refuse(error);
            break;
    }
}

InputFile::~InputFile() {
    if (state_ == State::Open)
        native::closeFile(file_);
}

bool InputFile::readAll(std::string& bytes) {
    if (state_ != State::Open)
        return false;
    char buffer[16384];
    std::string error;
    for (;;) {
        const std::int64_t got = native::readFile(file_, buffer, sizeof buffer, &error);
        // A failed read stops at once, and `bytes` keeps the chunks already appended.
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}
