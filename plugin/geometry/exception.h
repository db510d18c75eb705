#pragma once

// The plug-in's own error object. `code` is 0 for texts meant for the user as they stand, the
// host's error code when a host call failed (the message then begins with "Can't"), or a
// four-character code such as PARM for rejected cone parameters.

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

namespace plugin {

// Packs four characters big-end first, as the host's error codes are.
constexpr int32_t fourCharCode(char a, char b, char c, char d) {
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<unsigned char>(a)) << 24) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(b)) << 16) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(c)) << 8) |
                                static_cast<uint32_t>(static_cast<unsigned char>(d)));
}

constexpr int32_t PARM = fourCharCode('P', 'A', 'R', 'M');
static_assert(PARM == 0x5041524D);

class Exception : public std::exception {
public:
    Exception(int32_t code_, std::string message_) : code(code_), message(std::move(message_)) {}

    const char* what() const noexcept override { return message.c_str(); }

    int32_t code;
    std::string message;  // UTF-8
};

}  // namespace plugin
