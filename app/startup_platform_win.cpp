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
