#pragma once

// A fresh folder under the system's temporary folder for one test, removed with everything in
// it afterwards. Needs no Qt: the platform layer's tests use it on both systems.

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tessaly::test {

class TempDir {
public:
    TempDir() {
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        std::random_device random;
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const std::filesystem::path candidate =
                base / ("tessaly-test-" + std::to_string(random()));
            if (std::filesystem::create_directory(candidate))
                path_ = candidate.generic_string();
        }
        if (path_.empty())
            throw std::runtime_error("no temporary folder");
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // With "/" between names, on Windows too.
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace tessaly::test
