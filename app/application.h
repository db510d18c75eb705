#pragma once

// The application object, with the identity that names the settings store and the log.

#include <memory>

#include <QApplication>

class GlobalInitializer;

// The application's version, "1.5.1".
QString applicationVersionText();

class Application : public QApplication {
public:
    // `argc` must outlive the application (Qt keeps a reference to it).
    Application(int& argc, char** argv, std::shared_ptr<GlobalInitializer> initializer);
    // Releases the initialiser first, so its tear-down still sees a live application.
    ~Application() override;

    // Dispatches on the run mode and returns the exit code: the installer child's work, the
    // scripted label job, or the label window and the event loop.
    int run();

private:
    std::shared_ptr<GlobalInitializer> initializer_;
};
