#pragma once

// Internal: the pipe library reports failures as std::runtime_error with printf-style texts.

namespace fxpipe::detail {

[[noreturn]] void raise_Error(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace fxpipe::detail
