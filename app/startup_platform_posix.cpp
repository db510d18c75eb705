#include "startup_platform.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QPixmap>

#include <csignal>

#include "opengl_probe_helper.h"

QStringList process_arguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromUtf8(argv[i]));
    }
    return arguments;
}

void attach_parent_console() {}

QIcon application_icon() {
    // Read as PNG without guessing: asked to guess, the image reader first loads every image
    // format plug-in of the system to ask each whether it reads PNG, a good part of the
    // window's start.
    QIcon icon;
    for (const char* file : {":/qml/images/logo.png", ":/qml/images/logo@2x.png"}) {
        QImageReader reader(file, "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return icon;
}

std::unique_ptr<toolbox::gpu::INativeOpenGLProbe> background_opengl_probe() {
    return toolbox::gpu::create_HelperOpenGLProbe(QCoreApplication::applicationDirPath() +
                                                  "/tessaly-opengl-probe");
}

void survive_closed_console() {
    // A write to a pipe nobody reads raises SIGPIPE, which ends the program by default; ignored,
    // the write fails with EPIPE and the console stream merely stops. Children started through
    // fxpipe or QProcess get the default handling back.
    std::signal(SIGPIPE, SIG_IGN);
}
