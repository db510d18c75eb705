#pragma once

// The few descriptor calls StdoutCapture needs, one file per platform.

#include <cstdio>

namespace easel::platform {

// Standard output's descriptor.
int stdoutDescriptor();
// A copy of `fd`, or -1.
int duplicate(int fd);
// Makes `to` refer to what `from` refers to; false on failure.
bool redirect(int from, int to);
void closeDescriptor(int fd);
int descriptorOf(std::FILE* file);

}  // namespace easel::platform
