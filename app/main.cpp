#include <cstdio>
#include <memory>

#include "application.h"
#include "command_line.h"
#include "error_dispatch.h"
#include "global_initializer.h"
#include "startup_platform.h"

int main(int argc, char** argv) {
    if (const std::optional<QString> text = informationText(process_arguments(argc, argv))) {
        attach_parent_console();
        std::fputs(text->toLocal8Bit().constData(), stdout);
        return 0;
    }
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
