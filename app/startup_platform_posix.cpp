#include "startup_platform.h"

#include <csignal>

QStringList process_arguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromUtf8(argv[i]));
    }
    return arguments;
}

void attach_parent_console() {}

QIcon application_icon() {
    // The product's logo, in the densities of the scenes' images.
    return QIcon(":/qml/images/logo.png");
}

bool opengl_selection_in_background() {
    return true;
}

void survive_closed_console() {
    // A write to a pipe nobody reads raises SIGPIPE, which ends the program by default; ignored,
    // the write fails with EPIPE and the console stream merely stops. Children started through
    // fxpipe or QProcess get the default handling back.
    std::signal(SIGPIPE, SIG_IGN);
}
