#pragma once

#include "exception.h"
#include "host.h"

namespace plugin {

// Turns a failed host call into the plug-in's Exception: the host's code and a fixed text that
// names the step ("Can't ...").
inline void check(host::Error error, const char* text) {
    if (error != host::kNoError) {
        throw Exception(error, text);
    }
}

}  // namespace plugin
