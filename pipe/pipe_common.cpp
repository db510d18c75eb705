/*
 * Builds full pipe paths and raises printf-formatted errors as std::runtime_error.
 */
#include "pipe_common.h"

#include <cstdarg>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "error_text.h"

namespace fxpipe {

std::string make_PipePath(const std::string& name) {
    const std::string prefix = kPipePrefix;
    if (name.size() >= prefix.size() && name.compare(0, prefix.size(), prefix) == 0) {
        return name;
    }
    return prefix + name;
}

namespace detail {

void raise_Error(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    // The first, measuring vsnprintf call consumes its list, so this copy feeds the second,
    // writing call.
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // Room for the counted characters plus the terminator; a negative count from a failed format
    // leaves only the terminator, giving empty text.
    std::vector<char> text(static_cast<std::size_t>(size > 0 ? size : 0) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    throw std::runtime_error(std::string(text.data(), text.size() - 1));
}

}  // namespace detail
}  // namespace fxpipe
