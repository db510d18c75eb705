// The module's only export. Everything else in the module is hidden.

#include "framework.h"

extern "C" __attribute__((visibility("default"))) int32_t PluginMain(const char* caller,
                                                                     const char* selector,
                                                                     void* message) {
    return plugin::dispatchPluginMessage(caller, selector, message);
}
