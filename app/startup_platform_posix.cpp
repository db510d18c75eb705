#include "startup_platform.h"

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
