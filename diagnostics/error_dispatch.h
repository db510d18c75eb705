#pragma once

// Error events and the process-wide dispatcher that hands them to the log and to the user
// interface, plus the top-level handling that turns an escaped exception into a fatal event.

#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace toolbox::error {

enum event_flags : std::uint32_t {
    show_description = 1,  // the description is meant for the user
    fatal = 2,
    warning = 8,
};

struct event {
    std::uint32_t flags = 0;
    std::string location;     // where the event was raised
    std::string description;  // UTF-8, for the user
    std::string message;      // UTF-8, for the log summary
};

// "Fatal Error", "Warning" or "Error".
const char* severity(const event& e);

// The general library's error: a message and a code.
class exception : public std::runtime_error {
public:
    exception(const std::string& message, std::int32_t code)
        : std::runtime_error(message), code_(code) {}
    std::int32_t code() const noexcept { return code_; }

private:
    std::int32_t code_;
};

using handler = std::function<void(const event&)>;

class dispatcher {
public:
    // The one dispatcher of the process, created on first use.
    static dispatcher& instance();

    dispatcher() = default;
    dispatcher(const dispatcher&) = delete;
    dispatcher& operator=(const dispatcher&) = delete;

    // Handlers are added at start-up and stay for the rest of the run.
    void register_handler(handler h);

    // Calls every handler with `e` in the order they were registered, on the calling thread,
    // without holding the dispatcher's lock (a handler may raise again).
    void raise(const event& e);

private:
    std::mutex lock_;
    std::vector<handler> handlers_;
};

// The two log handlers: the summary line, and the description line when the event has one
// for the user. Both at warning level for warnings and at error level otherwise.
void log_summary(const event& e);
void log_description(const event& e);

// Call only inside a catch block. Classifies the exception being handled, raises it as a
// fatal event located at `location` through `d`, and returns the exit code -1.
int report_fatal_exception(const char* location, dispatcher& d = dispatcher::instance()) noexcept;

}  // namespace toolbox::error
