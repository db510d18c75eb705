/*
 * Pure string work behind the platform files: it derives the companion program's path from the
 * module's path and strips the Windows final-path prefix.
 */
#include "module_path.h"

namespace plugin {

std::string companionBesideModule(const std::string& moduleFile, char separator,
                                  const std::string& programName) {
    std::string path = moduleFile;
    // The first cut drops the module's file name and the second drops its folder:
    // "/a/Extensions/m.so" becomes "/a/Extensions", then "/a", and the result is "/a/" plus the
    // program name.
    for (int level = 0; level < 2; ++level) {
        const auto cut = path.find_last_of("/\\");
        if (cut == std::string::npos) {
            return {};
        }
        path.erase(cut);
    }
    return path + separator + programName;
}

std::string modulePathWithoutPrefix(const std::string& path) {
    // "\\?\UNC\server\share\..." names "\\server\share\..."; "\\?\C:\..." names "C:\...".
    if (path.rfind("\\\\?\\UNC\\", 0) == 0) {
        // Eight is the length of "\\?\UNC\"; the two leading backslashes of the UNC name are put
        // back in front of "server\share\...".
        return "\\\\" + path.substr(8);
    }
    if (path.rfind("\\\\?\\", 0) == 0) {
        return path.substr(4);
    }
    return path;
}

}  // namespace plugin
