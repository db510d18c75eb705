#include <windows.h>

#include "native_text.h"
#include "pipe_common.h"
#include "pipe_test_support.h"

namespace fxpipe::test {

bool pipeExists(const std::string& name) {
    // Waits a millisecond at most: a busy instance exists as much as a free one.
    if (WaitNamedPipeW(native::widen(make_PipePath(name)).c_str(), 1))
        return true;
    return GetLastError() != ERROR_FILE_NOT_FOUND;
}

}  // namespace fxpipe::test
