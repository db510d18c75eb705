#include <memory>

#include "application.h"
#include "error_dispatch.h"
#include "global_initializer.h"

int main(int argc, char** argv) {
    std::shared_ptr<Application> application;
    int code = -1;
    try {
        auto initializer = std::make_shared<GlobalInitializer>(argc, argv);
        application = std::make_shared<Application>(argc, argv, initializer);
        initializer->initialize(application);
        initializer.reset();
        code = application->run();
    } catch (...) {
        // The application (and with it any window) still lives here, so a fatal message box
        // can have an owner.
        code = toolbox::error::report_fatal_exception(__PRETTY_FUNCTION__);
    }
    // Tear-down: the initialiser goes with the application and ends the job controller.
    application.reset();
    return code;
}
