#pragma once

// The report a scripted peer process leaves for its test: one line per step, written whole
// when the peer ends (through a temporary file and a rename), so that a test never reads half
// of it.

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

    // Adds `last` and writes the report; without a file it is only kept.
    void write(const std::string& last) {
        note(last);
        if (file_.empty())
            return;
        const std::string temp = file_ + ".part";
        {
            std::ofstream out(temp, std::ios::binary);
            for (const std::string& line : lines_)
                out << line << '\n';
        }
        // Replaces an earlier report as well, on every platform.
        std::error_code ignored;
        std::filesystem::rename(temp, file_, ignored);
    }

private:
    std::string file_;
    std::vector<std::string> lines_;
};

}  // namespace tessaly::test
