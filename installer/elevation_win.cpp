#include "elevation.h"
#include "shell_run_win.h"

int runElevated(const QString& program, const QStringList& arguments, const QStringList&) {
    // The shell asks for the elevation whether or not the folders need it: Illustrator's
    // folders under Program Files always do.
    std::vector<std::string> encoded;
    for (const QString& argument : arguments) {
        encoded.push_back(argument.toStdString());
    }
    return win::runThroughShellAndWait(program.toStdString(), encoded, "runas");
}
