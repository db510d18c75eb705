#pragma once

// What the start-up log line says about the machine: "Linux 6.1 (64 bit)".

#include <string>

namespace toolbox {

struct SystemRelease {
    std::string name;     // "Linux", "Windows"
    std::string release;  // "6.1", "10"
    int word_size = 0;    // of the machine, not of this program: 64 or 32
};

SystemRelease system_release();

// name, a blank, then "%1 (%2 bit)" with the release and the word size.
std::string system_description();

}  // namespace toolbox
