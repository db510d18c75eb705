#pragma once

// The process-wide set-up of the application, in two stages around the application object.
//
// The first stage (construction) runs before the QApplication exists: it reads the command
// line, which fixes the run mode, sets the attributes Qt reads when its application object is
// created, and makes the QML registrations. The second stage (`initialize`) names the log,
// wires error dispatch and Qt's messages into it, writes the start-up entries and, in the
// window modes, creates the job controller (which connects to the plug-in in RunMode::Plugin).
//
// Where the platform allows (`background_opengl_probe`), the OpenGL driver selection starts
// once the window's first frame is shown and runs in the background; its choice is applied on
// the main thread, from the event loop, whenever it is made. A window that never shows a frame
// leaves it unprobed. The runs that show no window (the installer child, a scripted job) select
// nothing and load no driver.
//
// Destruction ends the job controller (the plug-in hears the close line), then waits for a
// selection still running, and detaches Qt's messages from the log. It must happen while the
// application object still lives.

#include <future>
#include <memory>

#include <QObject>

class Application;
namespace toolbox::gpu {
class BackgroundOpenGLSelection;
class INativeOpenGLProbe;
}  // namespace toolbox::gpu

class GlobalInitializer : public QObject {
public:
    GlobalInitializer(int argc, char** argv);
    ~GlobalInitializer() override;

    // Called once by main, on the main thread, right after the application object exists.
    // Throws what naming the log or connecting to the plug-in throws.
    void initialize(const std::shared_ptr<Application>& application);

private:
    void startOpenGLSelection();

    std::unique_ptr<toolbox::gpu::INativeOpenGLProbe> pendingProbe_;
    std::unique_ptr<toolbox::gpu::BackgroundOpenGLSelection> openGLSelection_;
    std::future<void> imagePlugins_;  // loading the image format plug-ins ahead of the scene
};

// True when the label job is played from TESSALY_SCRIPT instead of a window: RunMode::Plugin
// with the variable set. Such a run shows no window and keeps standard output for its result.
bool isScriptedRun();

// Registers the controller and the pointer types it publishes with QML. Once per process.
void registerQmlTypes();
