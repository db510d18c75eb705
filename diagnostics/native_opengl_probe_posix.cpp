// The native OpenGL probe on POSIX systems: EGL loaded at run time, a context of the desktop
// OpenGL API made current without any window, and the driver's strings read from it.
//
// Where Mesa offers its surfaceless platform the probe uses it, so it never talks to a display
// server: no display, a dead one, or one on an unreachable host cannot make start-up wait.
// Elsewhere it asks for the default display, which fails quickly without one.

#include "native_opengl_probe.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <QLibrary>
#include <QString>
#include <QStringList>

#include "exceptions.h"

#if defined(__SANITIZE_ADDRESS__)
#define TESSALY_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSALY_LEAK_CHECKED 1
#endif
#endif

#ifdef TESSALY_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

namespace toolbox::gpu {

namespace {

// Drivers lose a little memory for good when their display is terminated (Mesa does, and
// unloads the code that still pointed at it). Sanitized builds would report that at exit as a
// leak of ours, so they do not check what the driver allocates on this thread during a probe.
#ifdef TESSALY_LEAK_CHECKED
class DriverAllocations {
public:
    DriverAllocations() { __lsan_disable(); }
    ~DriverAllocations() { __lsan_enable(); }
    DriverAllocations(const DriverAllocations&) = delete;
    DriverAllocations& operator=(const DriverAllocations&) = delete;
};
#else
class DriverAllocations {
public:
    DriverAllocations() {}
};
#endif

using GetStringFn = const unsigned char* (*)(unsigned int);

constexpr unsigned int kGlVendor = 0x1F00;
constexpr unsigned int kGlRenderer = 0x1F01;
constexpr unsigned int kGlVersion = 0x1F02;

// Thrown inside the probe for a step that failed; caught and logged by the probe itself.
class ProbeFailure : public Exception {
public:
    using Exception::Exception;
};

struct Egl {
    PFNEGLGETERRORPROC getError = nullptr;
    PFNEGLQUERYSTRINGPROC queryString = nullptr;
    PFNEGLGETPROCADDRESSPROC getProcAddress = nullptr;
    PFNEGLGETDISPLAYPROC getDisplay = nullptr;
    PFNEGLINITIALIZEPROC initialize = nullptr;
    PFNEGLTERMINATEPROC terminate = nullptr;
    PFNEGLBINDAPIPROC bindApi = nullptr;
    PFNEGLCHOOSECONFIGPROC chooseConfig = nullptr;
    PFNEGLCREATECONTEXTPROC createContext = nullptr;
    PFNEGLDESTROYCONTEXTPROC destroyContext = nullptr;
    PFNEGLCREATEPBUFFERSURFACEPROC createPbufferSurface = nullptr;
    PFNEGLDESTROYSURFACEPROC destroySurface = nullptr;
    PFNEGLMAKECURRENTPROC makeCurrent = nullptr;

    template <typename Fn>
    static bool resolve(QLibrary& library, const char* name, Fn& fn) {
        fn = reinterpret_cast<Fn>(library.resolve(name));
        return fn != nullptr;
    }

    bool resolveAll(QLibrary& l) {
        return resolve(l, "eglGetError", getError) && resolve(l, "eglQueryString", queryString) &&
               resolve(l, "eglGetProcAddress", getProcAddress) &&
               resolve(l, "eglGetDisplay", getDisplay) && resolve(l, "eglInitialize", initialize) &&
               resolve(l, "eglTerminate", terminate) && resolve(l, "eglBindAPI", bindApi) &&
               resolve(l, "eglChooseConfig", chooseConfig) &&
               resolve(l, "eglCreateContext", createContext) &&
               resolve(l, "eglDestroyContext", destroyContext) &&
               resolve(l, "eglCreatePbufferSurface", createPbufferSurface) &&
               resolve(l, "eglDestroySurface", destroySurface) &&
               resolve(l, "eglMakeCurrent", makeCurrent);
    }
};

bool hasExtension(const char* extensions, const char* name) {
    return extensions != nullptr &&
           QString::fromLatin1(extensions).split(' ', Qt::SkipEmptyParts).contains(name);
}

// glGetString through the GL libraries (libglvnd's, then the classic one), and failing those
// through EGL, which hands out core functions too on current drivers.
GetStringFn resolveGetString(const Egl& egl) {
    for (const auto& [name, version] : {std::pair{"OpenGL", 0}, std::pair{"GL", 1}}) {
        // Never unloaded: drivers do not expect to leave a process once loaded.
        QLibrary gl(name, version);
        if (gl.load()) {
            if (auto fn = reinterpret_cast<GetStringFn>(gl.resolve("glGetString"))) {
                return fn;
            }
        }
    }
    return reinterpret_cast<GetStringFn>(egl.getProcAddress("glGetString"));
}

// Owns what one probe creates and releases it in reverse order, whatever step failed.
class EglSession {
public:
    explicit EglSession(const Egl& egl) : egl_(egl) {}
    EglSession(const EglSession&) = delete;
    EglSession& operator=(const EglSession&) = delete;

    ~EglSession() {
        if (context_ != EGL_NO_CONTEXT) {
            egl_.makeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            egl_.destroyContext(display_, context_);
        }
        if (surface_ != EGL_NO_SURFACE) {
            egl_.destroySurface(display_, surface_);
        }
        // A display that someone in this process had initialised before stays initialised:
        // EGL does not count initialisations, and Qt's own platform code may be using it.
        if (initialisedHere_) {
            egl_.terminate(display_);
        }
    }

    void open() {
        display_ = chooseDisplay();
        if (display_ == EGL_NO_DISPLAY) {
            fail("unable to get native display");
        }
        const bool initialisedBefore = egl_.queryString(display_, EGL_VENDOR) != nullptr;
        EGLint major = 0;
        EGLint minor = 0;
        if (!egl_.initialize(display_, &major, &minor)) {
            fail("eglInitialize failed");
        }
        initialisedHere_ = !initialisedBefore;
        if (!egl_.bindApi(EGL_OPENGL_API)) {
            fail("eglBindAPI failed");
        }

        const char* extensions = egl_.queryString(display_, EGL_EXTENSIONS);
        const bool withoutSurface = hasExtension(extensions, "EGL_KHR_surfaceless_context");
        const bool withoutConfig = hasExtension(extensions, "EGL_KHR_no_config_context") ||
                                   hasExtension(extensions, "EGL_MESA_configless_context");
        EGLConfig config = nullptr;  // EGL_NO_CONFIG_KHR
        if (!(withoutSurface && withoutConfig)) {
            const EGLint attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE,
                                         withoutSurface ? 0 : EGL_PBUFFER_BIT, EGL_NONE};
            EGLint count = 0;
            if (!egl_.chooseConfig(display_, attributes, &config, 1, &count) || count < 1) {
                fail("eglChooseConfig failed");
            }
        }
        if (!withoutSurface) {
            const EGLint size[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
            surface_ = egl_.createPbufferSurface(display_, config, size);
            if (surface_ == EGL_NO_SURFACE) {
                fail("eglCreatePbufferSurface failed");
            }
        }
        const EGLint contextAttributes[] = {EGL_NONE};
        context_ = egl_.createContext(display_, config, EGL_NO_CONTEXT, contextAttributes);
        if (context_ == EGL_NO_CONTEXT) {
            fail("eglCreateContext failed");
        }
        if (!egl_.makeCurrent(display_, surface_, surface_, context_)) {
            fail("eglMakeCurrent failed");
        }
    }

private:
    EGLDisplay chooseDisplay() const {
        const char* client = egl_.queryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (hasExtension(client, "EGL_MESA_platform_surfaceless") &&
            hasExtension(client, "EGL_EXT_platform_base")) {
            auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
                egl_.getProcAddress("eglGetPlatformDisplayEXT"));
            if (getPlatformDisplay) {
                const EGLDisplay display =
                    getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
                if (display != EGL_NO_DISPLAY) {
                    return display;
                }
            }
        }
        return egl_.getDisplay(EGL_DEFAULT_DISPLAY);
    }

    [[noreturn]] void fail(const char* what) const {
        throw ProbeFailure(QString("%1 (EGL error 0x%2)")
                               .arg(what)
                               .arg(static_cast<unsigned>(egl_.getError()), 4, 16, QChar('0')));
    }

    const Egl& egl_;
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLSurface surface_ = EGL_NO_SURFACE;
    EGLContext context_ = EGL_NO_CONTEXT;
    bool initialisedHere_ = false;
};

QString driverString(GetStringFn getString, unsigned int name) {
    const unsigned char* text = getString(name);
    if (text == nullptr) {
        throw ProbeFailure("glGetString failed");
    }
    return QString::fromUtf8(reinterpret_cast<const char*>(text));
}

class EglProbe : public INativeOpenGLProbe {
public:
    bool probe(DriverInfo& info, logger& log) override {
        // Never unloaded, as above.
        QLibrary library("EGL", 1);
        if (!library.load()) {
            logstream(log_level::error, 3, log)
                << "GPUBlacklist: can't load native OpenGL implementation";
            return false;
        }
        Egl egl;
        GetStringFn getString = nullptr;
        if (!egl.resolveAll(library) || (getString = resolveGetString(egl)) == nullptr) {
            logstream(log_level::error, 3, log)
                << "GPUBlacklist: unable to access native OpenGL API";
            return false;
        }
        try {
            const DriverAllocations unchecked;
            EglSession session(egl);
            session.open();
            DriverInfo read{driverString(getString, kGlVersion), driverString(getString, kGlVendor),
                            driverString(getString, kGlRenderer)};
            info = std::move(read);
            return true;
        } catch (const Exception& e) {
            logstream(log_level::error, 3, log) << "GPUBlacklist: " << e.message();
            return false;
        }
    }
};

}  // namespace

std::unique_ptr<INativeOpenGLProbe> create_NativeOpenGLProbe() {
    return std::make_unique<EglProbe>();
}

bool software_direct3d_available() {
    // No Direct3D here, so no software emulation of OpenGL on it either.
    return false;
}

}  // namespace toolbox::gpu
