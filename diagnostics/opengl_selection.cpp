/*
 * Decides which OpenGL implementation Qt uses and sets it in the environment. decide_opengl_driver
 * probes the native driver and logs its specs. It then yields to QT_OPENGL or QT_ANGLE_PLATFORM if
 * either is already set; otherwise it tries the manual setting and three automatic rules in a
 * fixed order, stopping at the first that returns a code other than None. effect maps each code to
 * both its log line and its variable values, so what is logged and what apply_workaround sets
 * cannot drift apart. select_opengl_driver decides and applies on the calling thread, while
 * BackgroundOpenGLSelection decides on an async thread and applies in finish on the caller's
 * thread.
 */
#include "opengl_selection.h"

#include <array>

#include <QByteArray>

#include "system_info.h"

namespace toolbox::gpu {

namespace {

// One accepted value of the setting: the lowercase text it must equal, the code it selects and the
// wording logged for it.
struct ManualChoice {
    const char* value;
    Workaround code;
    const char* name;
};

// Matched against the setting after it is lowercased and trimmed, so " ANGLE-D3D11 " selects
// AngleD3D11; None has no entry, because an empty setting means no manual choice at all.
const std::array<ManualChoice, 5> kManualChoices = {{
    {"system", Workaround::Desktop, "system OpenGL driver"},
    {"software", Workaround::Software, "software OpenGL driver"},
    {"angle-software", Workaround::AngleWarp, "software Direct3D emulation of OpenGL driver"},
    {"angle-d3d9", Workaround::AngleD3D9, "Direct3D 9 emulation of OpenGL driver"},
    {"angle-d3d11", Workaround::AngleD3D11, "Direct3D 11 emulation of OpenGL driver"},
}};

// A null value leaves that variable as it is, so Desktop and Software never touch
// QT_ANGLE_PLATFORM.
struct Effect {
    const char* log;
    const char* qt_opengl;          // null: unchanged
    const char* qt_angle_platform;  // null: unchanged
};

// None, and any value outside the listed cases, falls out of the switch to the no-workaround line
// with both variables null, so apply_workaround(None) sets nothing.
Effect effect(Workaround code) {
    switch (code) {
        case Workaround::Desktop:
            return {"Applying GPU workaround: Desktop", "desktop", nullptr};
        case Workaround::Software:
            return {"Applying GPU workaround: Software", "software", nullptr};
        case Workaround::AngleWarp:
            return {"Applying GPU workaround: ANGLE + WARP", "angle", "warp"};
        case Workaround::AngleD3D9:
            return {"Applying GPU workaround: ANGLE + D3D9", "angle", "d3d9"};
        case Workaround::AngleD3D11:
            return {"Applying GPU workaround: ANGLE + D3D11", "angle", "d3d11"};
        case Workaround::None:
            break;
    }
    return {"No GPU workaround is required", nullptr, nullptr};
}

// An empty std::function counts as no setting, and the reader is called at most once; an unknown
// value is logged as a warning and gives None, so the automatic rules still run after it.
Workaround manual_choice(const std::function<QString()>& configured_driver, logger& log) {
    const QString value = configured_driver ? configured_driver().toLower().trimmed() : QString();
    if (value.isEmpty()) {
        return Workaround::None;
    }
    for (const ManualChoice& choice : kManualChoices) {
        if (value == QLatin1String(choice.value)) {
            logstream(log_level::information, 3, log)
                << QString("GPUBlacklist: Manually configured to use %1").arg(choice.name);
            return choice.code;
        }
    }
    logstream(log_level::warning, 3, log)
        << QString("GPUBlacklist: %1 is set to '%2', which is not supported. Ignored.")
               .arg("OpenGLDriver", value);
    return Workaround::None;
}

// Any two of the three signs suffice: version "1.1.0", a vendor containing "Microsoft" and a
// renderer containing "GDI" give holds 3 and Software, while a 1.x version alone gives 1 and is
// left to too_old, which logs a different reason.
Workaround no_graphics_driver(const DriverInfo& info, logger& log) {
    const int holds = int(info.version.startsWith("1.")) + int(info.vendor.contains("Microsoft")) +
                      int(info.renderer.contains("GDI"));
    if (holds < 2) {
        return Workaround::None;
    }
    logstream(log_level::information, 3, log)
        << "GPUBlacklist: It looks like this Windows has no graphics drivers at all, switching to "
           "software rendering.";
    return Workaround::Software;
}

// Runs only after no_graphics_driver found fewer than two signs, so here a 1.x version stands
// alone; any version beginning "1." is refused.
Workaround too_old(const DriverInfo& info, logger& log) {
    if (!info.version.startsWith("1.")) {
        return Workaround::None;
    }
    logstream(log_level::information, 3, log)
        << "GPUBlacklist: We need at least OpenGL 2.0, switching to software rendering.";
    return Workaround::Software;
}

// Two of the three signs select this rule; from then on the software Direct3D fact decides between
// AngleWarp and Desktop, so once matched it never returns None.
Workaround virtual_machine(const DriverInfo& info, const SystemFacts& system, logger& log) {
    const int holds = int(info.version.contains("Chromium")) +
                      int(info.renderer.contains("Chromium")) + int(info.vendor.contains("Humper"));
    if (holds < 2) {
        return Workaround::None;
    }
    logstream(log_level::information, 3, log)
        << "GPUBlacklist: We're most likely on Virtual Box, trying software rendering";
    if (system.software_direct3d) {
        logstream(log_level::information, 3, log)
            << "GPUBlacklist: this is Windows 7+, use software Direct3D driver";
        return Workaround::AngleWarp;
    }
    logstream(log_level::information, 3, log)
        << "GPUBlacklist: this is " << system.description
        << ", software rendering is not supported here. Falling back to hardware OpenGL. "
           "Fingers crossed...";
    return Workaround::Desktop;
}

// True when a variable the user set takes the choice out of our hands.
bool overridden_by_environment(logger& log) {
    // The first variable found non-empty decides; its value is quoted in the warning and nothing
    // further is probed, read or set.
    for (const char* name : {"QT_OPENGL", "QT_ANGLE_PLATFORM"}) {
        const QByteArray value = qgetenv(name);
        if (!value.isEmpty()) {
            logstream(log_level::warning, 3, log)
                << "GPUBlacklist detected that " << name << " variable is set to '" << value
                << "', GPU blacklist will be disabled";
            return true;
        }
    }
    return false;
}

}  // namespace

// Gathers both facts on the calling thread, so a BackgroundOpenGLSelection can be handed a ready
// copy.
SystemFacts system_facts() {
    return {software_direct3d_available(), system_description()};
}

std::optional<Workaround> decide_opengl_driver(INativeOpenGLProbe& probe,
                                               const std::function<QString()>& configured_driver,
                                               const SystemFacts& system, logger& log) {
    DriverInfo info;
    // On failure nothing more is logged here and neither the environment nor the setting is read.
    if (!probe.probe(info, log)) {
        return std::nullopt;
    }
    logstream(log_level::information, 3, log) << "Hardware OpenGL specs:";
    logstream(log_level::information, 3, log) << " - Version: " << info.version;
    logstream(log_level::information, 3, log) << " - Vendor: " << info.vendor;
    logstream(log_level::information, 3, log) << " - Renderer: " << info.renderer;

    // Checked only after the specs are logged, so the log records the driver even when the user's
    // variables take over.
    if (overridden_by_environment(log)) {
        return std::nullopt;
    }

    // The manual setting outranks every automatic rule; each later rule runs only while the code
    // is still None, and the first that fires also logs its reason.
    Workaround code = manual_choice(configured_driver, log);
    if (code == Workaround::None) {
        code = no_graphics_driver(info, log);
    }
    if (code == Workaround::None) {
        code = too_old(info, log);
    }
    if (code == Workaround::None) {
        code = virtual_machine(info, system, log);
    }

    // Logged for None as well; None is returned as a real code rather than nullopt, so callers can
    // tell "nothing needed" from "probe failed or overridden".
    logstream(log_level::information, 3, log) << effect(code).log;
    return code;
}

// Sets only the variables that effect gives for the code; any variable it leaves null keeps
// whatever value the process already has.
void apply_workaround(Workaround code) {
    const Effect chosen = effect(code);
    if (chosen.qt_opengl) {
        qputenv("QT_OPENGL", chosen.qt_opengl);
    }
    if (chosen.qt_angle_platform) {
        qputenv("QT_ANGLE_PLATFORM", chosen.qt_angle_platform);
    }
}

std::optional<Workaround> select_opengl_driver(INativeOpenGLProbe& probe,
                                               const std::function<QString()>& configured_driver,
                                               const SystemFacts& system, logger& log) {
    const std::optional<Workaround> code =
        decide_opengl_driver(probe, configured_driver, system, log);
    if (code) {
        apply_workaround(*code);
    }
    return code;
}

// The probe lives only for this call; the returned code is dropped, because the outcome is already
// in the log.
void select_opengl_driver(const std::function<QString()>& configured_driver) {
    const std::unique_ptr<INativeOpenGLProbe> probe = create_NativeOpenGLProbe();
    select_opengl_driver(*probe, configured_driver, system_facts(), logger::instance());
}

// The lambda takes ownership of the probe, the reader, the facts and the callback; of the caller's
// objects only log is shared, by reference. std::launch::async starts a new thread at once, and
// decided runs before the future becomes ready.
BackgroundOpenGLSelection::BackgroundOpenGLSelection(std::unique_ptr<INativeOpenGLProbe> probe,
                                                     std::function<QString()> configured_driver,
                                                     SystemFacts system, logger& log,
                                                     std::function<void()> decided)
    : decided_(
          std::async(std::launch::async,
                     [probe = std::move(probe), configured_driver = std::move(configured_driver),
                      system = std::move(system), &log, decided = std::move(decided)] {
                         const std::optional<Workaround> code =
                             decide_opengl_driver(*probe, configured_driver, system, log);
                         if (decided) {
                             decided();
                         }
                         return code;
                     })) {}

// finish is needed here because only it applies the code; an exception from get or from applying
// is swallowed, so the destructor never throws.
BackgroundOpenGLSelection::~BackgroundOpenGLSelection() {
    try {
        finish();
    } catch (...) {
        // Nothing of the selection may end the process; its failures are logged as it runs.
    }
}

// get leaves the future invalid, so later calls skip straight to returning the stored applied_; an
// exception thrown on the thread surfaces from get on the first call only.
std::optional<Workaround> BackgroundOpenGLSelection::finish() {
    if (decided_.valid()) {
        applied_ = decided_.get();
        if (applied_) {
            apply_workaround(*applied_);
        }
    }
    return applied_;
}

}  // namespace toolbox::gpu
