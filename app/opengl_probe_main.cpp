// tessaly-opengl-probe: probes the system's OpenGL driver for Tessaly, which starts it while
// its window loads, and answers on standard output (see opengl_probe_helper.h).

#include <iostream>

#include "native_opengl_probe.h"
#include "opengl_probe_helper.h"

int main() {
    return toolbox::gpu::run_opengl_probe_helper(*toolbox::gpu::create_NativeOpenGLProbe(),
                                                 std::cout);
}
