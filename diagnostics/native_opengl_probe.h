#pragma once

// The probe of the system's native OpenGL driver: makes a context of that driver current
// without showing anything and reads what the driver says about itself. The libraries are
// loaded at run time, so a machine without them (or without a display or a GPU) only fails
// the probe.

#include <memory>

#include <QString>

#include "logger.h"

namespace toolbox::gpu {

// What the driver says about itself; empty until a probe succeeds.
struct DriverInfo {
    QString version;   // GL_VERSION
    QString vendor;    // GL_VENDOR
    QString renderer;  // GL_RENDERER
};

class INativeOpenGLProbe {
public:
    virtual ~INativeOpenGLProbe() = default;

    // Fills `info` and returns true when a context of the native driver could be made current.
    // On failure logs one error entry "GPUBlacklist: " + the reason to `log`, leaves `info`
    // as it was and returns false. Never throws; everything it created is released before it
    // returns. Call from one thread at a time; the calling thread has no current OpenGL
    // context afterwards.
    virtual bool probe(DriverInfo& info, logger& log) = 0;
};

// The probe of this platform's native driver.
std::unique_ptr<INativeOpenGLProbe> create_NativeOpenGLProbe();

// Whether this platform can emulate OpenGL in software on Direct3D.
bool software_direct3d_available();

}  // namespace toolbox::gpu
