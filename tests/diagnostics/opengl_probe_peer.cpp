// Runs the OpenGL driver selection with the system's real probe, in a process of its own so
// that a test can give it a deadline and survive a driver that crashes.
//
//   opengl_probe_peer [SETTING]
//
// SETTING plays the "OpenGLDriver" setting. Prints the log entries on standard output, then
// "QT_OPENGL=<value>" and "QT_ANGLE_PLATFORM=<value>" ("<unset>" for an unset variable).

#include <iostream>

#include <QByteArray>
#include <QString>

#include "logger.h"
#include "opengl_selection.h"

namespace {

void printVariable(const char* name) {
    std::cout << name << "="
              << (qEnvironmentVariableIsSet(name) ? qgetenv(name).toStdString() : "<unset>")
              << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    const QString setting = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    toolbox::logger log{std::cout};
    const auto probe = toolbox::gpu::create_NativeOpenGLProbe();
    toolbox::gpu::select_opengl_driver(
        *probe, [&] { return setting; }, toolbox::gpu::system_facts(), log);
    printVariable("QT_OPENGL");
    printVariable("QT_ANGLE_PLATFORM");
    return 0;
}
