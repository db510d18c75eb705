#pragma once

// What start-up needs of the operating system before Qt is running.

#include <QIcon>
#include <QStringList>

// The program's arguments as texts, program path first. Taken from the system where argv
// would lose characters; here argv is already UTF-8.
QStringList process_arguments(int argc, char** argv);

// Lets log lines mirrored to standard output reach the console the program was started from.
// Here standard output already is the parent's, so there is nothing to do.
void attach_parent_console();

// The icon of the application's windows; empty where the system takes it from the program
// file itself (on Windows, the executable's icon resource). Needs the scenes' resources.
QIcon application_icon();

// Whether the OpenGL driver selection may run while the scene loads, finishing just before
// the window is shown. Here Qt's platform code never reads the variables it sets, and the
// probe needs no window of this thread; on Windows the selection keeps its place before any
// window exists.
bool opengl_selection_in_background();

// Keeps the program alive when the console it writes its log lines to has gone: the editor
// that started it passes on its own standard output and error, and whoever read those (a
// terminal, a launcher's pipe) may go away with the editor. A write there must fail quietly
// rather than end the program before it can close its window and log why. Called once at
// start-up, before any thread exists.
void survive_closed_console();
