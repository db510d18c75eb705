/*
 * Runs the native OpenGL probe in a helper program and reads its answer back. In the helper,
 * run_opengl_probe_helper prints three "key: value" lines on success, or the probe's log entries
 * and code 1 on failure. In the parent, HelperProbe runs the program under a deadline and turns
 * each abnormal end into one error entry. Otherwise it hands the output to
 * read_opengl_probe_answer, which fills the driver info or re-logs the helper's entries in this
 * process's log.
 */
#include "opengl_probe_helper.h"

#include <algorithm>
#include <array>
#include <sstream>
#include <vector>

#include "helper_process.h"

namespace toolbox::gpu {

namespace {

// Fixes the order of the answer lines: the helper writes them in this order, and the reader
// accepts each one only in its turn.
const std::array<std::pair<const char*, QString DriverInfo::*>, 3> kFields = {{
    {"version: ", &DriverInfo::version},
    {"vendor: ", &DriverInfo::vendor},
    {"renderer: ", &DriverInfo::renderer},
}};

// Keeps each value on a single answer line, so a driver string containing a line break cannot be
// read back as an extra entry.
std::string oneLine(const QString& text) {
    std::string line = text.toStdString();
    for (char& c : line) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return line;
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

class HelperProbe : public INativeOpenGLProbe {
public:
    HelperProbe(QString program, std::chrono::milliseconds deadline)
        : program_(std::move(program)), deadline_(deadline) {}

    bool probe(DriverInfo& info, logger& log) override {
        const HelperRun run = run_helper_program(program_.toStdString(), deadline_);
        switch (run.end) {
            case HelperRun::End::NotStarted:
                logstream(log_level::error, 3, log) << "GPUBlacklist: can't start the OpenGL probe "
                                                    << program_ << ": " << run.detail;
                return false;
            case HelperRun::End::TimedOut:
                logstream(log_level::error, 3, log)
                    << "GPUBlacklist: the OpenGL probe gave no answer within " << deadline_.count()
                    << " ms and was stopped";
                return false;
            case HelperRun::End::Signalled:
                logstream(log_level::error, 3, log)
                    << "GPUBlacklist: the OpenGL probe was ended by signal " << run.code;
                return false;
            case HelperRun::End::Exited:
                break;
        }
        // A nonzero code with no "ERROR: " text means the probe never spoke. With the tag present,
        // or with code 0, the output is parsed.
        if (run.code != 0 && run.output.find(log_tag(log_level::error)) == std::string::npos) {
            // Not the probe's failure but the helper's own, such as a library it lacks.
            logstream(log_level::error, 3, log) << "GPUBlacklist: the OpenGL probe ended with code "
                                                << run.code << " without an answer";
            return false;
        }
        return read_opengl_probe_answer(run.output, info, log);
    }

private:
    QString program_;
    std::chrono::milliseconds deadline_;
};

}  // namespace

std::unique_ptr<INativeOpenGLProbe> create_HelperOpenGLProbe(const QString& program,
                                                             std::chrono::milliseconds deadline) {
    return std::make_unique<HelperProbe>(program, deadline);
}

int run_opengl_probe_helper(INativeOpenGLProbe& probe, std::ostream& out) {
    // The probe's own entries are caught on a console of their own and passed on whole; the
    // helper has no log file.
    std::ostringstream entries;
    // This logger is never initialised, so prepare_file_stream opens no file and every entry lands
    // in entries formatted as the console shows it.
    logger log{entries};
    DriverInfo info;
    if (!probe.probe(info, log)) {
        // Lines such as "ERROR: GPUBlacklist: eglInitialize failed (EGL error 0x...)" are what
        // read_opengl_probe_answer parses back into entries.
        out << entries.str() << std::flush;
        return 1;
    }
    for (const auto& [key, field] : kFields) {
        out << key << oneLine(info.*field) << '\n';
    }
    out << std::flush;
    return 0;
}

bool read_opengl_probe_answer(const std::string& answer, DriverInfo& info, logger& log) {
    std::istringstream lines(answer);
    std::string line;
    DriverInfo read;
    std::size_t found = 0;
    // Entries as the console shows them: a level's tag, except for information, which has
    // none; a line without a tag continues the entry before it.
    struct Entry {
        log_level level;
        std::string text;
    };
    std::vector<Entry> entries;
    while (std::getline(lines, line)) {
        // A field counts only in its turn. A "vendor: " line before the version line falls through
        // and is handled as untagged text.
        if (found < kFields.size() && startsWith(line, kFields[found].first)) {
            read.*kFields[found].second =
                QString::fromStdString(line.substr(std::string(kFields[found].first).size()));
            ++found;
            continue;
        }
        bool tagged = false;
        // Information is not tested because the console prints it without any tag.
        for (log_level level : {log_level::warning, log_level::error, log_level::debug}) {
            if (startsWith(line, log_tag(level))) {
                entries.push_back({level, line.substr(log_tag(level).size())});
                tagged = true;
                break;
            }
        }
        if (!tagged) {
            // Untagged text before any tagged line becomes an information entry, so stray output
            // still prevents success below.
            if (entries.empty()) {
                entries.push_back({log_level::information, line});
            } else {
                entries.back().text += "\n" + line;
            }
        }
    }
    // Success needs all three fields and no other line. The three lines run_opengl_probe_helper
    // writes give found 3 and no entries.
    if (found == kFields.size() && entries.empty()) {
        info = std::move(read);
        return true;
    }
    // A failed probe says why in an error entry; anything else is no answer of the probe's.
    const bool failure = std::any_of(entries.begin(), entries.end(), [](const Entry& entry) {
        return entry.level == log_level::error;
    });
    // Without an error entry, for example two fields and a warning, the output is not taken for an
    // answer at all.
    if (!failure) {
        logstream(log_level::error, 3, log)
            << "GPUBlacklist: the OpenGL probe's answer was not understood";
        return false;
    }
    for (const Entry& entry : entries) {
        // Each entry is logged again at its own level, its text keeping the "GPUBlacklist: "
        // prefix the probe gave it.
        logstream(entry.level, 3, log) << entry.text;
    }
    return false;
}

}  // namespace toolbox::gpu
