#include "command_line_win.h"
#include "startup_platform.h"

QStringList process_arguments(int, char**) {
    QStringList arguments;
    for (const std::string& argument : native::commandLineArguments()) {
        arguments.append(QString::fromStdString(argument));
    }
    return arguments;
}

void attach_parent_console() {
    native::attachParentConsole();
}

QIcon application_icon() {
    // Windows takes the windows' icon from the program's own icon resource.
    return QIcon();
}

std::unique_ptr<toolbox::gpu::INativeOpenGLProbe> background_opengl_probe() {
    // The selection steers Qt's platform code, which reads it when the first window is made.
    return nullptr;
}

void survive_closed_console() {
    // Writing to a console nobody reads fails without ending the program here.
}
