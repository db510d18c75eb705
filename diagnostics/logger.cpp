/*
 * Writes log entries for the process. initialize only records the folder and file names. Each
 * logstream's constructor calls prepare_file_stream, which opens the file when first needed. Its
 * destructor takes the logger's mutex and writes the collected entry to the file with a time and
 * tag, and to the console with the tag alone. Opening stays outside that lock because the mutex is
 * not recursive.
 */
#include "logger.h"

#include <array>
#include <chrono>
#include <ctime>
#include <iostream>
#include <stdexcept>

#include <QByteArray>
#include <QString>

namespace toolbox {

namespace {

std::string local_time_prefix() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char text[16] = {};
    std::strftime(text, sizeof text, "%H:%M:%S ", &local);
    return text;
}

void report_internal_error(const char* text) {
    std::cerr << text << std::endl;
    write_debugger_output(text);
}

}  // namespace

const std::string& log_tag(log_level level) {
    static const std::array<std::string, 4> tags = {
        "INFORMATION: ", "WARNING: ", "ERROR: ", "DEBUG: "};
    // at() throws std::out_of_range for a level outside 0 to 3, and the array order must follow
    // the enum values.
    return tags.at(static_cast<std::size_t>(level));
}

logger& logger::instance() {
    // Built on the first call, once even when threads race to it, and writing to standard output
    // until set_console changes that.
    static logger the_logger(std::cout);
    return the_logger;
}

logger::logger(std::ostream& console) : console_(&console) {}

void logger::initialize(const std::string& dir_name, const std::string& file_name) {
    if (dir_name.empty() || file_name.empty()) {
        throw std::runtime_error("Logger initializer requires log dir and file name");
    }
    std::lock_guard<std::mutex> guard(lock_);
    // Either name being set means initialize already ran; since names are never cleared, every
    // later call throws.
    if (!dir_name_.empty() || !file_name_.empty()) {
        throw std::runtime_error("Logger initializer must be called only once");
    }
    dir_name_ = dir_name;
    file_name_ = file_name;
}

void logger::prepare_file_stream() {
    try {
        std::lock_guard<std::mutex> guard(lock_);
        // Before initialize the file name is empty, so nothing opens; a failed open leaves the
        // file closed for the next logstream to retry.
        if (file_.is_open() || file_name_.empty()) {
            return;
        }
        file_.open(dir_name_, file_name_);
    } catch (...) {
        report_internal_error("logger encountered internal error in logger::prepare_file_stream()");
    }
}

void logger::set_console(std::ostream& console) {
    std::lock_guard<std::mutex> guard(lock_);
    console_ = &console;
}

logstream::logstream(log_level level, unsigned mask, logger& log)
    : level_(level), mask_(mask), logger_(log) {
    // Opening happens here, before and apart from the locked write in the destructor, so one
    // thread never takes the plain mutex twice.
    logger_.prepare_file_stream();
}

logstream& logstream::operator<<(const QString& text) {
    buffer_ << text.toUtf8().constData();
    return *this;
}

logstream& logstream::operator<<(const QByteArray& bytes) {
    buffer_.write(bytes.constData(), bytes.size());
    return *this;
}

logstream::~logstream() {
    // A zero mask skips the lock, the time and the newline alike.
    if (mask_ == 0) {
        return;
    }
    try {
        std::lock_guard<std::mutex> guard(logger_.lock_);
        // Taken under the lock, so times appear in the order the entries are written.
        const std::string time = local_time_prefix();
        buffer_ << '\n';
        const std::string entry = buffer_.str();
        const std::string& tag = log_tag(level_);
        // The file first: it is the record a user sends in, and the console may be a pipe
        // nobody reads any more.
        if ((mask_ & 1u) && logger_.file_.is_open()) {
            // Only the file line carries the time: a warning reads "12:00:01 WARNING: text" in the
            // file but "WARNING: text" on the console.
            logger_.file_.write(time + tag + entry);
        }
        if (mask_ & 2u) {
            std::ostream& console = *logger_.console_;
            // Information reaches the console untagged, which read_opengl_probe_answer relies on
            // when it parses a helper's console output.
            if (level_ != log_level::information) {
                console << tag;
            }
            console << entry;
            console.flush();
        }
    } catch (...) {
        // Failures while writing go to standard error and the debugger instead of leaving the
        // destructor.
        report_internal_error(
            "logger encountered internal error while trying to flush data, "
            "logstream::~logstream()");
    }
}

}  // namespace toolbox
