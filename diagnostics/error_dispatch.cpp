/*
 * Routes error events to registered handlers and turns the exception being handled into a fatal
 * event. Handlers live in the process-wide dispatcher behind a mutex. raise copies them out before
 * calling, so a handler may register or raise again without deadlock. log_summary and
 * log_description are handlers that take their log level from the warning flag.
 */
#include "error_dispatch.h"

#include "exceptions.h"
#include "logger.h"

namespace toolbox::error {

namespace {

log_level level_of(const event& e) {
    return (e.flags & warning) ? log_level::warning : log_level::error;
}

}  // namespace

const char* severity(const event& e) {
    // Fatal is tested first, so an event flagged both fatal and warning reads "Fatal Error".
    if (e.flags & fatal) {
        return "Fatal Error";
    }
    if (e.flags & warning) {
        return "Warning";
    }
    return "Error";
}

dispatcher& dispatcher::instance() {
    static dispatcher the_dispatcher;
    return the_dispatcher;
}

void dispatcher::register_handler(handler h) {
    std::lock_guard<std::mutex> guard(lock_);
    handlers_.push_back(std::move(h));
}

void dispatcher::raise(const event& e) {
    std::vector<handler> handlers;
    {
        std::lock_guard<std::mutex> guard(lock_);
        handlers = handlers_;
    }
    for (const handler& h : handlers) {
        h(e);
    }
}

void log_summary(const event& e) {
    logstream(level_of(e)) << "Error dispatcher got " << ((e.flags & fatal) ? "fatal" : "non-fatal")
                           << " event at location '" << e.location << "' message = " << e.message;
}

void log_description(const event& e) {
    if (e.flags & show_description) {
        logstream(level_of(e)) << e.description << "\n";
    }
}

int report_fatal_exception(const char* location, dispatcher& d) noexcept {
    event e;
    e.location = location;
    try {
        // Rethrows the exception being handled so the clauses below can classify it.
        // toolbox::error::exception derives from std::runtime_error, so its clause must precede
        // std::exception. Only standard and unknown exceptions get show_description.
        throw;
    } catch (const exception& caught) {
        e.flags = fatal;
        e.description = e.message = caught.what();
    } catch (const Exception& caught) {
        e.flags = fatal;
        e.description = e.message = caught.message().toStdString();
    } catch (const std::exception& caught) {
        e.flags = fatal | show_description;
        e.description = e.message = caught.what();
    } catch (...) {
        e.flags = fatal | show_description;
        e.description = "Unknown fatal error";
        e.message = "An uncaught exception";
    }
    try {
        d.raise(e);
    } catch (...) {
        // Reporting is the last thing the program does; a failing handler must not end it
        // in std::terminate instead of the exit code.
    }
    return -1;
}

}  // namespace toolbox::error
