// A stand-in for the system's EGL and GL libraries, for the native probe's tests: placed first
// on the library path as libEGL.so.1 and libOpenGL.so.0 (not libGL.so.1, which Qt itself
// links), it plays a driver that
// offers neither Mesa's surfaceless platform nor context without surface, so the probe takes
// its longest road: default display, configuration, pbuffer, context.
//
//   FAKE_EGL_FAIL=<function>   that function fails (eglGetDisplay, eglInitialize, eglBindAPI,
//                              eglChooseConfig, eglCreatePbufferSurface, eglCreateContext,
//                              eglMakeCurrent, glGetString)
//   FAKE_GL_VERSION, FAKE_GL_VENDOR, FAKE_GL_RENDERER   the driver's strings
//   FAKE_EGL_LOADED=<file>     every process that loads the library appends its id to that
//                              file, so a test can tell that no process loaded a driver at all
//
// Every object made or released is traced on standard error as "fake-egl: +display" and
// "fake-egl: -display" (likewise context, surface, current), so a test can see that the probe
// released what it made.

#include <EGL/egl.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

EGLint lastError = EGL_SUCCESS;
bool initialised = false;
int displayTag = 0;
int configTag = 0;
int surfaceTag = 0;
int contextTag = 0;

bool failing(const char* function) {
    const char* fail = std::getenv("FAKE_EGL_FAIL");
    return fail != nullptr && std::strcmp(fail, function) == 0;
}

void trace(const char* event) {
    std::fprintf(stderr, "fake-egl: %s\n", event);
}

const char* env(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value ? value : fallback;
}

__attribute__((constructor)) void noteLoaded() {
    const char* note = std::getenv("FAKE_EGL_LOADED");
    if (note == nullptr) {
        return;
    }
    if (std::FILE* file = std::fopen(note, "a")) {
        std::fprintf(file, "%d\n", static_cast<int>(::getpid()));
        std::fclose(file);
    }
}

}  // namespace

extern "C" {

#define FAKE_EGL_ENTRY lastError = EGL_SUCCESS

__attribute__((visibility("default"))) EGLint eglGetError() {
    const EGLint error = lastError;
    lastError = EGL_SUCCESS;
    return error;
}

__attribute__((visibility("default"))) const char* eglQueryString(EGLDisplay display, EGLint name) {
    FAKE_EGL_ENTRY;
    if (display == EGL_NO_DISPLAY || !initialised) {
        lastError = display == EGL_NO_DISPLAY ? EGL_BAD_DISPLAY : EGL_NOT_INITIALIZED;
        return nullptr;
    }
    return name == EGL_VENDOR ? "Fake" : "";
}

__attribute__((visibility("default"))) void (*eglGetProcAddress(const char*))() {
    return nullptr;
}

__attribute__((visibility("default"))) EGLDisplay eglGetDisplay(EGLNativeDisplayType) {
    FAKE_EGL_ENTRY;
    if (failing("eglGetDisplay")) {
        return EGL_NO_DISPLAY;
    }
    return &displayTag;
}

__attribute__((visibility("default"))) EGLBoolean eglInitialize(EGLDisplay, EGLint* major,
                                                                EGLint* minor) {
    FAKE_EGL_ENTRY;
    if (failing("eglInitialize")) {
        lastError = EGL_NOT_INITIALIZED;
        return EGL_FALSE;
    }
    *major = 1;
    *minor = 4;
    initialised = true;
    trace("+display");
    return EGL_TRUE;
}

__attribute__((visibility("default"))) EGLBoolean eglTerminate(EGLDisplay) {
    FAKE_EGL_ENTRY;
    initialised = false;
    trace("-display");
    return EGL_TRUE;
}

__attribute__((visibility("default"))) EGLBoolean eglBindAPI(EGLenum) {
    FAKE_EGL_ENTRY;
    if (failing("eglBindAPI")) {
        lastError = EGL_BAD_PARAMETER;
        return EGL_FALSE;
    }
    return EGL_TRUE;
}

__attribute__((visibility("default"))) EGLBoolean eglChooseConfig(EGLDisplay, const EGLint*,
                                                                  EGLConfig* configs, EGLint,
                                                                  EGLint* count) {
    FAKE_EGL_ENTRY;
    *count = failing("eglChooseConfig") ? 0 : 1;
    configs[0] = &configTag;
    return EGL_TRUE;
}

__attribute__((visibility("default"))) EGLSurface eglCreatePbufferSurface(EGLDisplay, EGLConfig,
                                                                          const EGLint*) {
    FAKE_EGL_ENTRY;
    if (failing("eglCreatePbufferSurface")) {
        lastError = EGL_BAD_ALLOC;
        return EGL_NO_SURFACE;
    }
    trace("+surface");
    return &surfaceTag;
}

__attribute__((visibility("default"))) EGLBoolean eglDestroySurface(EGLDisplay, EGLSurface) {
    FAKE_EGL_ENTRY;
    trace("-surface");
    return EGL_TRUE;
}

__attribute__((visibility("default"))) EGLContext eglCreateContext(EGLDisplay, EGLConfig,
                                                                   EGLContext, const EGLint*) {
    FAKE_EGL_ENTRY;
    if (failing("eglCreateContext")) {
        lastError = EGL_BAD_MATCH;
        return EGL_NO_CONTEXT;
    }
    trace("+context");
    return &contextTag;
}

__attribute__((visibility("default"))) EGLBoolean eglDestroyContext(EGLDisplay, EGLContext) {
    FAKE_EGL_ENTRY;
    trace("-context");
    return EGL_TRUE;
}

#ifndef FAKE_EGL_INCOMPLETE
__attribute__((visibility("default"))) EGLBoolean eglMakeCurrent(EGLDisplay, EGLSurface, EGLSurface,
                                                                 EGLContext context) {
    FAKE_EGL_ENTRY;
    if (context == EGL_NO_CONTEXT) {
        trace("-current");
        return EGL_TRUE;
    }
    if (failing("eglMakeCurrent")) {
        lastError = EGL_BAD_ACCESS;
        return EGL_FALSE;
    }
    trace("+current");
    return EGL_TRUE;
}
#endif

__attribute__((visibility("default"))) const unsigned char* glGetString(unsigned int name) {
    if (failing("glGetString")) {
        return nullptr;
    }
    const char* text = name == 0x1F02   ? env("FAKE_GL_VERSION", "1.1.0")
                       : name == 0x1F00 ? env("FAKE_GL_VENDOR", "Microsoft Corporation")
                                        : env("FAKE_GL_RENDERER", "GDI Generic");
    return reinterpret_cast<const unsigned char*>(text);
}

}  // extern "C"
