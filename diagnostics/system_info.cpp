/*
 * Joins the release's parts into one line, e.g. name "Windows", release "10" and word size 64 give
 * "Windows 10 (64 bit)".
 */
#include "system_info.h"

namespace toolbox {

std::string system_description() {
    const SystemRelease system = system_release();
    return system.name + " " + system.release + " (" + std::to_string(system.word_size) + " bit)";
}

}  // namespace toolbox
