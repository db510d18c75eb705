#include "module_path.h"

extern "C" __attribute__((visibility("default"))) const char* probeCompanionPath() {
    static const std::string path = plugin::findCompanionExecutable();
    return path.c_str();
}
