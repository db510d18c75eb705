#pragma once

// Environment variables set for one test and restored afterwards.
//
// ScopedTempRoot points the user's temporary folder ($TMPDIR) and state folder
// ($XDG_STATE_HOME) at a fresh folder, so tests running side by side never share a log folder.

#include <cstdlib>
#include <optional>
#include <string>

#include <QByteArray>
#include <QTemporaryDir>
#include <QtGlobal>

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

// Sets (or unsets, for null) one variable of this process for a test and restores it after.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (qEnvironmentVariableIsSet(name)) {
            old_ = qgetenv(name);
        }
        if (value) {
            qputenv(name, value);
        } else {
            qunsetenv(name);
        }
    }
    ~ScopedVariable() {
        if (old_) {
            qputenv(name_, *old_);
        } else {
            qunsetenv(name_);
        }
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<QByteArray> old_;
};

}  // namespace tessaly::test
