#include "system_info.h"

#include <cctype>
#include <cstring>

#include <sys/utsname.h>

namespace toolbox {

namespace {

// "6.1.0-18-amd64" gives "6.1": the rest names the distribution's build, not the release.
std::string major_minor(const std::string& release) {
    std::size_t end = 0;
    int dots = 0;
    while (end < release.size()) {
        const char c = release[end];
        if (c == '.' && ++dots == 2) {
            break;
        }
        if (c != '.' && !std::isdigit(static_cast<unsigned char>(c))) {
            break;
        }
        ++end;
    }
    std::string result = release.substr(0, end);
    if (!result.empty() && result.back() == '.') {
        result.pop_back();
    }
    return result.empty() ? "???" : result;
}

// The kernel's machine name tells the machine's word size even to a 32-bit program.
int machine_word_size(const char* machine) {
    return std::strstr(machine, "64") != nullptr || std::strcmp(machine, "s390x") == 0 ? 64 : 32;
}

}  // namespace

SystemRelease system_release() {
    struct utsname names {};
    if (::uname(&names) != 0) {
        return {"Unix", "???", static_cast<int>(sizeof(void*) * 8)};
    }
    return {names.sysname, major_minor(names.release), machine_word_size(names.machine)};
}

}  // namespace toolbox
