/*
 * Makes the link with POSIX symlink, whose arguments come target first.
 */
#include <unistd.h>

#include "symbolic_link_native.h"

bool createFileSymbolicLink(const std::string& link, const std::string& target) {
    return ::symlink(target.c_str(), link.c_str()) == 0;
}
