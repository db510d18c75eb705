#pragma once

// Chooses the OpenGL implementation that Qt Quick draws with, once per process, after the log
// is named and before any window exists: probes the system's native driver, honours the
// user's choice in the "OpenGLDriver" setting, recognises a few known bad set-ups and, where
// needed, tells Qt what to use through QT_OPENGL and QT_ANGLE_PLATFORM in this process's
// environment. Every step logs under "GPUBlacklist"; nothing is shown to the user and nothing
// here throws.
//
// Variables already set by the user win: the procedure then changes nothing. A probe that
// fails ends the procedure without consulting the setting or the environment, so Qt makes its
// own default choice.

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include <QString>

#include "logger.h"
#include "native_opengl_probe.h"

namespace toolbox::gpu {

// What the procedure decided; each code names what it sets:
//   Desktop     QT_OPENGL=desktop
//   Software    QT_OPENGL=software
//   AngleWarp   QT_OPENGL=angle, QT_ANGLE_PLATFORM=warp
//   AngleD3D9   QT_OPENGL=angle, QT_ANGLE_PLATFORM=d3d9
//   AngleD3D11  QT_OPENGL=angle, QT_ANGLE_PLATFORM=d3d11
enum class Workaround : int {
    None = 0,
    Desktop = 1,
    Software = 2,
    AngleWarp = 3,
    AngleD3D9 = 4,
    AngleD3D11 = 5,
};

// What the automatic rules need to know about the system beyond the driver.
struct SystemFacts {
    // Whether OpenGL can be emulated in software on Direct3D (Windows 7 and later).
    bool software_direct3d = false;
    // The system's name and release as the start-up line gives it: "Linux 6.1 (64 bit)".
    std::string description;
};

// The facts of the machine this process runs on.
SystemFacts system_facts();

// The whole procedure with its collaborators handed in. `configured_driver` reads the
// "OpenGLDriver" setting and is called only after a successful probe and when no variable is
// set. Returns the code applied, or nothing when the probe failed or a variable was already
// set. Runs on the calling thread; writes the process environment, so call it before any
// thread that reads the environment is started.
std::optional<Workaround> select_opengl_driver(INativeOpenGLProbe& probe,
                                               const std::function<QString()>& configured_driver,
                                               const SystemFacts& system, logger& log);

// The procedure up to its choice: probes, consults the environment and the setting, and logs
// every line the whole procedure logs, the workaround's included, but sets no variable.
// Returns the code to apply, or nothing when the probe failed or a variable was already set.
// Reads the environment through Qt only, so it may run on a thread of its own.
std::optional<Workaround> decide_opengl_driver(INativeOpenGLProbe& probe,
                                               const std::function<QString()>& configured_driver,
                                               const SystemFacts& system, logger& log);

// Sets the variables of `code` in this process's environment. Main thread, before anything
// that reads them runs.
void apply_workaround(Workaround code);

// The procedure as start-up runs it: the system's probe, the process's log.
void select_opengl_driver(const std::function<QString()>& configured_driver);

// The procedure for where nothing that Qt does depends on its variables: `probe` and the
// choice run on a thread of their own, started at construction, and log to `log` from there;
// `finish` waits for them and sets the variables on the calling thread. `configured_driver`
// is called on that thread, so it must not touch objects of the caller's; `log` must outlive
// the selection. `decided`, when given, is called on that thread once the choice is made,
// so that the caller can have `finish` run without waiting (by posting it to its own thread);
// it must not call `finish` itself. Destruction finishes when nobody did.
class BackgroundOpenGLSelection {
public:
    BackgroundOpenGLSelection(std::unique_ptr<INativeOpenGLProbe> probe,
                              std::function<QString()> configured_driver, SystemFacts system,
                              logger& log, std::function<void()> decided = {});
    ~BackgroundOpenGLSelection();
    BackgroundOpenGLSelection(const BackgroundOpenGLSelection&) = delete;
    BackgroundOpenGLSelection& operator=(const BackgroundOpenGLSelection&) = delete;

    // Waits for the choice and applies it; later calls do nothing. Returns what was applied.
    std::optional<Workaround> finish();

private:
    std::future<std::optional<Workaround>> decided_;
    std::optional<Workaround> applied_;
};

}  // namespace toolbox::gpu
