/*
 * Implements the same descriptor calls with the Windows C runtime's _dup, _dup2, _close and
 * _fileno.
 */
#include <io.h>

#include "stdout_capture_platform.h"

namespace easel::platform {

int stdoutDescriptor() {
    return 1;
}
int duplicate(int fd) {
    return ::_dup(fd);
}
bool redirect(int from, int to) {
    return ::_dup2(from, to) >= 0;
}
void closeDescriptor(int fd) {
    ::_close(fd);
}
int descriptorOf(std::FILE* file) {
    return ::_fileno(file);
}

}  // namespace easel::platform
