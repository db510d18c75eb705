#include "module_path.h"

namespace plugin {

std::string companionBesideModule(const std::string& moduleFile, char separator,
                                  const std::string& programName) {
    std::string path = moduleFile;
    for (int level = 0; level < 2; ++level) {
        const auto cut = path.find_last_of("/\\");
        if (cut == std::string::npos) {
            return {};
        }
        path.erase(cut);
    }
    return path + separator + programName;
}

}  // namespace plugin
