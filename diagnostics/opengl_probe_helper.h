#pragma once

// The native OpenGL probe run in a helper program of its own instead of in the caller's
// process.
//
// Loading a driver is most of a probe's cost (Mesa pulls in LLVM), and the dynamic loader
// holds one lock for the whole process while it maps and relocates a library: a probe on a
// thread of the application still stalls every library the application loads meanwhile (Qt's
// platform, scene graph and QML plug-ins). A helper process loads the driver truly alongside
// the application, and a driver that crashes or hangs while probed takes only the helper with
// it.
//
// The helper (`tessaly-opengl-probe`, beside the application's program) runs the native probe
// and writes its outcome on standard output: on success the three lines
//
//   version: <GL_VERSION>
//   vendor: <GL_VENDOR>
//   renderer: <GL_RENDERER>
//
// and otherwise the log entries the probe made, as the log's console shows them
// ("ERROR: GPUBlacklist: eglInitialize failed (EGL error 0x3001)"). The caller's probe
// re-logs those entries at their levels, so the log reads as if the probe had run in place.

#include <chrono>
#include <memory>
#include <ostream>
#include <string>

#include <QString>

#include "logger.h"
#include "native_opengl_probe.h"

namespace toolbox::gpu {

// A probe that starts `program` (with this process's environment and no arguments) and reads
// its answer. It waits at most `deadline` for the helper to answer and end; a helper that
// is still running then is killed. A helper that cannot be started, dies, hangs or answers
// something else counts as a failed probe with one error entry naming what happened. Same
// contract as any INativeOpenGLProbe otherwise; the calling thread never loads the driver.
std::unique_ptr<INativeOpenGLProbe> create_HelperOpenGLProbe(
    const QString& program, std::chrono::milliseconds deadline = std::chrono::seconds(10));

// The helper's side: runs `probe` and writes its answer to `out`. Returns the helper's exit
// code: 0 when the probe succeeded, 1 when it failed.
int run_opengl_probe_helper(INativeOpenGLProbe& probe, std::ostream& out);

// The caller's side of the answer: fills `info` from a success answer and returns true;
// otherwise re-logs the entries the answer holds to `log` (or, when it holds none, one error
// entry saying the helper's answer was not understood) and returns false.
bool read_opengl_probe_answer(const std::string& answer, DriverInfo& info, logger& log);

}  // namespace toolbox::gpu
