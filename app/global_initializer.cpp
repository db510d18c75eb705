#include "global_initializer.h"

#include <iostream>

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QSurfaceFormat>
#include <QtQml>

#include "about_presenter.h"
#include "app_controller.h"
#include "application.h"
#include "command_line.h"
#include "installer_child.h"
#include "logger.h"
#include "main_window.h"
#include "opengl_selection.h"
#include "plugins_installer.h"
#include "qt_error_handling.h"
#include "qt_messages.h"
#include "settings.h"
#include "startup_platform.h"
#include "system_info.h"
#include "update_checker_presenter.h"

bool isScriptedRun() {
    return CommandLine::instance().mode() == RunMode::Plugin &&
           qEnvironmentVariableIsSet("TESSALY_SCRIPT");
}

void registerQmlTypes() {
    static bool registered = false;
    if (registered) {
        return;
    }
    registered = true;
    qmlRegisterType<AppController>("Tessaly", 1, 0, "App");
    qRegisterMetaType<AboutPresenter*>("AboutPresenter *");
    qRegisterMetaType<Settings*>("Settings *");
    qRegisterMetaType<UpdateCheckerPresenter*>("UpdateCheckerPresenter *");
    qRegisterMetaType<PluginsInstaller*>("PluginsInstaller *");
}

GlobalInitializer::GlobalInitializer(int argc, char** argv) {
    survive_closed_console();
    CommandLine::instance().parse(process_arguments(argc, argv));
    // The installer child's work, for RunMode::InstallerCommandLine.
    CommandLine::instance().setInstallerActions({installPlugins, uninstallPlugins});

    // The installer child (often started without access to the user's display) and a
    // scripted job show no window, so they must not need a display to start at all.
    const bool windowless =
        CommandLine::instance().mode() == RunMode::InstallerCommandLine || isScriptedRun();
    if (windowless && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "minimal");
    }

    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    registerQmlTypes();
}

GlobalInitializer::~GlobalInitializer() {
    // The plug-in hears the close line first: a probe still running (it starts with the first
    // frame, and a hung driver keeps it up to its deadline) must not hold up the editor.
    AppController::releaseInstance();
    // A start that failed before its window still lets these end before the log does.
    openGLSelection_.reset();
    if (imagePlugins_.valid()) {
        imagePlugins_.wait();
    }
    toolbox::remove_qt_message_handler();
}

void GlobalInitializer::initialize(const std::shared_ptr<Application>&) {
    const RunMode mode = CommandLine::instance().mode();
    const bool scripted = isScriptedRun();
    // The label window or the installer window.
    const bool showsWindow = mode != RunMode::InstallerCommandLine && !scripted;
    toolbox::logger& log = toolbox::logger::instance();
    if (scripted) {
        // Standard output carries the scripted job's one-line result.
        log.set_console(std::cerr);
    }
    log.initialize("Tessaly", mode == RunMode::InstallerCommandLine ? "installation-plugin.txt"
                                                                    : "application.txt");
    toolbox::error::register_application_handlers();
    toolbox::install_qt_message_handler();

    QSurfaceFormat format;
    format.setSwapInterval(0);
    QSurfaceFormat::setDefaultFormat(format);

    toolbox::logstream(toolbox::log_level::information)
        << "Default surface format: swap interval " << format.swapInterval()
        << " (frames are not held back for the display's refresh)";
    if (scripted) {
        // Loading the system's OpenGL libraries only to draw nothing would cost most of
        // such a run's start.
        toolbox::logstream(toolbox::log_level::information)
            << "GPUBlacklist: a scripted job draws nothing, the OpenGL driver is not probed";
    } else if (mode == RunMode::InstallerCommandLine) {
        // The child draws nothing either, and it may run as the administrator: it loads no
        // driver (EGL, Mesa, LLVM) and starts no helper, only what its work needs.
        toolbox::logstream(toolbox::log_level::information)
            << "GPUBlacklist: the installer child draws nothing, the OpenGL driver is not probed";
    } else if (auto probe = background_opengl_probe()) {
        // Started once the window's first frame is shown. Loading a driver costs as much as
        // loading the scene, and on a machine of two cores even a helper process doing it
        // alongside delays that frame by a good part.
        pendingProbe_ = std::move(probe);
    } else {
        // May set variables that Qt reads only when the first window's context is made, so
        // it must come before any window.
        toolbox::gpu::select_opengl_driver(
            [] { return Settings().get("OpenGLDriver", QString()).toString(); });
    }
    toolbox::logstream(toolbox::log_level::information)
        << "Tessaly " << QCoreApplication::applicationVersion() << ", running on "
        << toolbox::system_description();

    if (showsWindow) {
        // The scene's first image makes the image reader load every image format plug-in of
        // the system to ask each about it; done here, that happens while the scene loads.
        imagePlugins_ = std::async(std::launch::async, [] {
            QBuffer nothing;
            nothing.setData("?");
            QImageReader(&nothing).canRead();
        });
    }
    if (mode != RunMode::InstallerCommandLine) {
        // In RunMode::Plugin this connects to the plug-in, before any window or QML exists.
        std::shared_ptr<AppController> controller = AppController::instance();
        if (showsWindow) {
            const std::shared_ptr<MainWindow> window = controller->mainWindow();
            if (pendingProbe_) {
                connect(window.get(), &MainWindow::firstFrameShown, this,
                        &GlobalInitializer::startOpenGLSelection);
            }
        }
    }
}

void GlobalInitializer::startOpenGLSelection() {
    // Read here: the selection's thread must not make objects of this one's.
    const QString driver = Settings().get("OpenGLDriver", QString()).toString();
    openGLSelection_ = std::make_unique<toolbox::gpu::BackgroundOpenGLSelection>(
        std::move(pendingProbe_), [driver] { return driver; }, toolbox::gpu::system_facts(),
        toolbox::logger::instance(),
        [this] {
            // Applied on this thread, between two events of its loop.
            QMetaObject::invokeMethod(
                this, [this] { openGLSelection_->finish(); }, Qt::QueuedConnection);
        });
}
