#pragma once

// A file the installer child reads as outside input: the installation plan, and the registry
// stand-in it checks the plan against. The child may run as the administrator on paths the
// asking user names or owns, so such a file is opened without waiting (a pipe planted under
// its name would hold the child in the open until someone wrote to it) and without following
// a link in its last name, and it is used only when what was opened is a regular file. The
// check is made on the opened file, not on the path beforehand, so nothing can be swapped in
// between.
//
// Without Qt; paths are UTF-8. An InputFile owns what it opened and closes it when destroyed;
// one thread at a time.

#include <cstdint>
#include <string>
#include <utility>

class InputFile {
public:
    enum class State {
        Open,     // a regular file, open for reading
        Missing,  // nothing is there
        Refused,  // something is there but is not read: refusal() says why
    };

    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    State state() const { return state_; }

    // Why the file is not read, in words for the log ("not a regular file"); empty unless
    // state() is Refused.
    const std::string& refusal() const { return refusal_; }

    // Reads the file from where the last read ended to its end, appending to `bytes`. False
    // when it is not open or a read fails; `bytes` then holds what was read before.
    bool readAll(std::string& bytes);

private:
    void refuse(std::string why) {
        state_ = State::Refused;
        refusal_ = std::move(why);
    }

    std::intptr_t file_ = -1;  // the system's open file, wide enough for every platform's kind
    State state_ = State::Missing;
    std::string refusal_;
};
