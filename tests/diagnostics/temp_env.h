#pragma once

// Points the user's temporary folder ($TMPDIR) at a fresh folder for one test and restores it
// afterwards, so tests running side by side never share a log folder.

#include <cstdlib>
#include <optional>
#include <string>

#include <QTemporaryDir>

namespace tessaly::test {

class ScopedTempRoot {
public:
    ScopedTempRoot() {
        if (const char* old = std::getenv("TMPDIR")) {
            old_ = old;
        }
        ::setenv("TMPDIR", dir_.path().toStdString().c_str(), 1);
    }
    ~ScopedTempRoot() {
        if (old_) {
            ::setenv("TMPDIR", old_->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }
    ScopedTempRoot(const ScopedTempRoot&) = delete;
    ScopedTempRoot& operator=(const ScopedTempRoot&) = delete;

    std::string path() const { return dir_.path().toStdString(); }

private:
    QTemporaryDir dir_;
    std::optional<std::string> old_;
};

}  // namespace tessaly::test
