#pragma once

// What start-up needs of the operating system before Qt is running.

#include <memory>

#include <QIcon>
#include <QStringList>

#include "native_opengl_probe.h"

// The program's arguments as texts, program path first. Taken from the system where argv
// would lose characters; here argv is already UTF-8.
QStringList process_arguments(int argc, char** argv);

// Lets log lines mirrored to standard output reach the console the program was started from.
// Here standard output already is the parent's, so there is nothing to do.
void attach_parent_console();

// The icon of the application's windows; empty where the system takes it from the program
// file itself (on Windows, the executable's icon resource). Needs the scenes' resources.
QIcon application_icon();

// The probe for an OpenGL driver selection that may run in the background while the window
// is already up, its choice applied whenever it is made; or null where the selection must
// keep its place before any window. Here Qt's platform code never reads the variables the
// selection sets. The probe runs in a helper program of its own: loading the driver inside
// this process would hold the dynamic loader's lock against every library the window still
// loads, and a driver that crashes while probed takes only the helper with it. On Windows the
// selection steers Qt's choice of OpenGL when the first window is made, and the probe needs a
// window of the main thread.
std::unique_ptr<toolbox::gpu::INativeOpenGLProbe> background_opengl_probe();

// Keeps the program alive when the console it writes its log lines to has gone: the editor
// that started it passes on its own standard output and error, and whoever read those (a
// terminal, a launcher's pipe) may go away with the editor. A write there must fail quietly
// rather than end the program before it can close its window and log why. Called once at
// start-up, before any thread exists.
void survive_closed_console();
