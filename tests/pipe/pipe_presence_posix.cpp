/*
 * Finds the pipe's socket file, failing on error, and reports whether anything is there.
 */
#include "pipe_common.h"
#include "pipe_test_support.h"
#include "socket_folder_posix.h"

namespace fxpipe::test {

bool pipeExists(const std::string& name) {
    std::string file;
    EXPECT_EQ(posix::find_SocketFile(make_PipePath(name), true, file), 0);
    return exists(file);
}

}  // namespace fxpipe::test
