/*
 * Implements the descriptor calls with POSIX dup, dup2, close and fileno.
 */
#include <unistd.h>

#include "stdout_capture_platform.h"

namespace easel::platform {

int stdoutDescriptor() {
    return STDOUT_FILENO;
}
int duplicate(int fd) {
    return ::dup(fd);
}
bool redirect(int from, int to) {
    return ::dup2(from, to) >= 0;
}
void closeDescriptor(int fd) {
    ::close(fd);
}
int descriptorOf(std::FILE* file) {
    return ::fileno(file);
}

}  // namespace easel::platform
