#pragma once

// The report a scripted peer process leaves for its test: one line per step, written whole
// when the peer ends (through a temporary file and a rename), so that a test never reads half
// of it.
//
// Only a regular file is ever written or replaced: a report path (or its temporary twin) that
// names anything else - a device, a pipe, a folder, a link - is refused, since a peer may run
// as root and the rename would put a plain file in place of, say, /dev/null. The check looks
// before it opens, which is enough for a test tool whose folder nobody else writes; it keeps
// the header free of any one platform's calls, since the peers are built for Windows too.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tessaly::test {

class StepReport {
public:
    explicit StepReport(std::string file = {}) : file_(std::move(file)) {}

    void setFile(std::string file) { file_ = std::move(file); }
    void note(const std::string& line) { lines_.push_back(line); }

    // Adds `last` and writes the report; without a file it is only kept. Returns false, with
    // a line on standard error, when the report could not be written or was refused.
    bool write(const std::string& last) {
        note(last);
        if (file_.empty())
            return true;
        const std::string temp = file_ + ".part";
        for (const std::string& path : {file_, temp}) {
            std::error_code error;
            const auto status = std::filesystem::symlink_status(path, error);
            if (!error && std::filesystem::exists(status) &&
                !std::filesystem::is_regular_file(status))
                return refuse(path + " is not a regular file");
        }
        bool written = false;
        {
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            for (const std::string& line : lines_)
                out << line << '\n';
            out.flush();
            written = static_cast<bool>(out);
        }
        // Replaces an earlier report as well, on every platform.
        std::error_code error;
        if (written)
            std::filesystem::rename(temp, file_, error);
        if (!written || error) {
            std::filesystem::remove(temp, error);
            return refuse(file_ + " cannot be written");
        }
        return true;
    }

private:
    static bool refuse(const std::string& why) {
        std::fprintf(stderr, "report refused: %s\n", why.c_str());
        return false;
    }

    std::string file_;
    std::vector<std::string> lines_;
};

}  // namespace tessaly::test
