/*
 * Exports a C entry point reporting the companion path found from inside this module.
 */
#include "module_path.h"

extern "C" PROBE_EXPORT const char* probeCompanionPath() {
    static const std::string path = plugin::findCompanionExecutable();
    return path.c_str();
}
