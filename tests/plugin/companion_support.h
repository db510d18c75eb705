#pragma once

// Scripts for the test companion (test_companion.cpp) and what it reports back. The plug-in
// starts the companion with nothing but the pipe argument, so the script and the report file
// go through the environment, which the child inherits.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace plugin::test {

class TempFolder {
public:
    explicit TempFolder(const char* stem = "tessaly-plugin-test") {
        std::string pattern = std::string("/tmp/") + stem + "-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Sets the script for the next companion started by this process, and clears it again.
class CompanionScript {
public:
    CompanionScript(const std::string& script, const std::string& reportFile)
        : report_(reportFile) {
        setenv("TESSALY_COMPANION_SCRIPT", script.c_str(), 1);
        setenv("TESSALY_COMPANION_REPORT", report_.c_str(), 1);
    }
    ~CompanionScript() {
        unsetenv("TESSALY_COMPANION_SCRIPT");
        unsetenv("TESSALY_COMPANION_REPORT");
    }

    // The companion's report, one line a step; empty when it never wrote one. The companion
    // writes it before it ends, and the plug-in's job ends only after the companion has closed
    // the pipe or ended, so it is complete by the time a test reads it.
    std::vector<std::string> report() const {
        std::vector<std::string> lines;
        std::ifstream in(report_);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

private:
    std::string report_;
};

}  // namespace plugin::test
