#include "application.h"

#include <QTimer>

#include "app_controller.h"
#include "command_line.h"
#include "global_initializer.h"
#include "main_window.h"
#include "scripted_session.h"

QString applicationVersionText() {
    return QStringLiteral(TESSALY_VERSION);
}

Application::Application(int& argc, char** argv, std::shared_ptr<GlobalInitializer> initializer)
    : QApplication(argc, argv), initializer_(std::move(initializer)) {
    setApplicationVersion(applicationVersionText());
    setOrganizationName("Quillmoor");
    setOrganizationDomain(TESSALY_ORGANIZATION_DOMAIN);
    setApplicationName("Tessaly");
    // Ties the windows to the desktop entry of the package, for their icon and grouping.
    setDesktopFileName("tessaly");
    setAttribute(Qt::AA_DontShowIconsInMenus);
}

Application::~Application() {
    initializer_.reset();
}

int Application::run() {
    const CommandLine& commandLine = CommandLine::instance();
    if (commandLine.mode() == RunMode::InstallerCommandLine) {
        return commandLine.run();
    }
    std::shared_ptr<AppController> controller = AppController::instance();
    if (isScriptedRun()) {
        int code = ScriptNotCommitted;
        const QString script = qEnvironmentVariable("TESSALY_SCRIPT");
        // Taken as the label window takes it while loading, which cancels the automatic
        // update check: a scripted job never asks the network.
        controller->updates();
        // Played inside the event loop, so that the controller's quit ends it as a window's
        // Commit or Cancel would.
        QTimer::singleShot(0, this, [&] { code = runScriptedSession(*controller, script); });
        const int loopResult = exec();
        return loopResult != 0 ? loopResult : code;
    }
    // The label window or the installer window: the window picks its scene from the mode.
    std::shared_ptr<MainWindow> window = controller->mainWindow();
    window->initialize();
    window->show();
    const int code = exec();
    // The controller's shutdown destroys the window (which then stores its position).
    window.reset();
    return code;
}
