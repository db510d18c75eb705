#include <dlfcn.h>

#include <climits>
#include <cstdlib>

#include "module_path.h"

namespace plugin {
namespace {
// Its address tells which loaded object holds this code: the plug-in module when the
// platform library is linked into it.
const char kModuleAnchor = 0;
}  // namespace

std::string findCompanionExecutable() {
    Dl_info info{};
    if (dladdr(&kModuleAnchor, &info) == 0 || info.dli_fname == nullptr) {
        return {};
    }
    // The host loads the module through the link in its plug-ins folder; the program lies
    // beside the module's real file.
    std::string file = info.dli_fname;
    if (char* real = realpath(info.dli_fname, nullptr)) {
        file = real;
        std::free(real);
    }
    return companionBesideModule(file, '/', "Tessaly");
}

}  // namespace plugin
