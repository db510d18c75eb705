#pragma once

#include <cstdint>

// What this run of the program is for; fixed once the command line has been read.
enum class RunMode : std::int32_t {
    Unset = 0,                 // before the command line has been read
    Installer = 1,             // no options: the installer window
    Plugin = 2,                // --pipe: the label window of one labelling job
    InstallerCommandLine = 3,  // --install-plugins / --uninstall-plugins: the installer child
};
