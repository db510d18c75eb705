#pragma once

// What the tests and pipe_peer agree on: how a test message of a given size looks, how it is
// fingerprinted, and how texts are written into the peer's report (one line per step).

#include <cstdint>
#include <cstdio>
#include <string>

namespace fxpipe::test {

// Bytes that differ from their neighbours, so that a piece put in the wrong place shows.
inline std::string patternOfSize(std::size_t size) {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        text[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
    }
    return text;
}

inline std::string fingerprint(const std::string& text) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (unsigned char c : text) {
        hash = (hash ^ c) * 1099511628211ull;
    }
    char out[40];
    std::snprintf(out, sizeof out, "%zu:%016llx", text.size(),
                  static_cast<unsigned long long>(hash));
    return out;
}

// Keeps a report line on one line.
inline std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

}  // namespace fxpipe::test
