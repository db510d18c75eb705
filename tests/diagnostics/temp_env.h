#pragma once

// Points the user's temporary folder ($TMPDIR) and state folder ($XDG_STATE_HOME) at a fresh
// folder for one test and restores them afterwards, so tests running side by side never share
// a log folder.

#include <cstdlib>
#include <optional>
#include <string>

#include <QTemporaryDir>

namespace tessaly::test {

class ScopedTempRoot {
public:
    ScopedTempRoot() {
        for (int i = 0; i < 2; ++i) {
            if (const char* old = std::getenv(kNames[i])) {
                old_[i] = old;
            }
            ::setenv(kNames[i], dir_.path().toStdString().c_str(), 1);
        }
    }
    ~ScopedTempRoot() {
        for (int i = 0; i < 2; ++i) {
            if (old_[i]) {
                ::setenv(kNames[i], old_[i]->c_str(), 1);
            } else {
                ::unsetenv(kNames[i]);
            }
        }
    }
    ScopedTempRoot(const ScopedTempRoot&) = delete;
    ScopedTempRoot& operator=(const ScopedTempRoot&) = delete;

    std::string path() const { return dir_.path().toStdString(); }

private:
    static constexpr const char* kNames[2] = {"TMPDIR", "XDG_STATE_HOME"};
    QTemporaryDir dir_;
    std::optional<std::string> old_[2];
};

}  // namespace tessaly::test
