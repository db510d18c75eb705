#pragma once

// The process-wide log: one plain-text file per run mode in the private "Tessaly" folder under
// the user's temporary folder, with every line mirrored to the console.
//
//   toolbox::logstream(toolbox::log_level::warning) << "Settings not found: " << name;
//
// Each logstream is one entry: it collects text without locking and writes it as one line
// when the statement ends. Any thread may log; whole entries never interleave. Logging never
// throws into the code that logs.

#include <cstdint>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>

#include "log_file.h"

class QByteArray;
class QString;

namespace toolbox {

enum class log_level : std::int32_t { information = 0, warning = 1, error = 2, debug = 3 };

// "INFORMATION: ", "WARNING: ", "ERROR: ", "DEBUG: ".
const std::string& log_tag(log_level level);

class logger {
public:
    // The one logger of the process, created on first use and closed at exit.
    static logger& instance();

    // A logger of its own, writing console lines to `console`. The program uses instance();
    // separate loggers exist for tests.
    explicit logger(std::ostream& console);
    logger(const logger&) = delete;
    logger& operator=(const logger&) = delete;

    // Names the log (called once, after the run mode is known). Throws std::runtime_error
    // "Logger initializer requires log dir and file name" when a name is empty and "Logger
    // initializer must be called only once" when names were set before; the first names stay.
    // Opens nothing: the first entry afterwards does.
    void initialize(const std::string& dir_name, const std::string& file_name);

    // Opens the file if it is named but not open yet; a failure leaves it closed and the next
    // entry tries again. Called by every logstream at its start.
    void prepare_file_stream();

    // Where console lines go; standard output unless a caller needs that stream for itself.
    void set_console(std::ostream& console);

private:
    friend class logstream;

    std::mutex lock_;
    LogFile file_;
    std::string dir_name_;
    std::string file_name_;
    std::ostream* console_;
};

class logstream {
public:
    // `mask`: bit 0 writes to the log file, bit 1 to the console; 0 writes nothing.
    explicit logstream(log_level level, unsigned mask = 3, logger& log = logger::instance());
    ~logstream();
    logstream(const logstream&) = delete;
    logstream& operator=(const logstream&) = delete;

    template <typename T>
    logstream& operator<<(const T& value) {
        buffer_ << value;
        return *this;
    }
    logstream& operator<<(const QString& text);
    logstream& operator<<(const QByteArray& bytes);

private:
    log_level level_;
    std::ostringstream buffer_;
    unsigned mask_;
    logger& logger_;
};

}  // namespace toolbox
