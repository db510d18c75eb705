#pragma once

// What the installer's tests share: a private registry stand-in with folders that play
// Illustrator installations, the process log's lines, environment variables set for one test,
// and a deadline for calls that wait for a child without one of their own.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "logger.h"
#include "registry.h"
#include "registry_stand_in.h"

namespace tessaly::test {

// Sets environment variables for the life of the object and restores the old values after.
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment() {
        for (const auto& [name, old] : old_) {
            if (old) {
                ::setenv(name.c_str(), old->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }
    void set(const std::string& name, const QString& value) {
        if (old_.count(name) == 0) {
            const char* old = std::getenv(name.c_str());
            old_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        ::setenv(name.c_str(), value.toLocal8Bit().constData(), 1);
    }

private:
    std::map<std::string, std::optional<std::string>> old_;
};

// The lines the process log writes to its console while the object lives: information lines
// as they are, the other levels after their tag ("WARNING: ...").
class LogCapture {
public:
    LogCapture() { toolbox::logger::instance().set_console(stream_); }
    ~LogCapture() { toolbox::logger::instance().set_console(std::cout); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const {
        std::vector<std::string> result;
        std::istringstream in(stream_.str());
        for (std::string line; std::getline(in, line);) {
            result.push_back(line);
        }
        return result;
    }
    std::string text() const { return stream_.str(); }

private:
    std::ostringstream stream_;
};

// A registry stand-in of the test's own (in TESSALY_REGISTRY) and a folder for installations.
class RegistrySandbox {
public:
    RegistrySandbox() { env_.set("TESSALY_REGISTRY", registryFile()); }

    QString root() const { return dir_.path(); }
    QString registryFile() const { return dir_.filePath("registry.ini"); }

    // Creates <sandbox>/<relative>, with a Plug-ins folder inside when asked, and returns it.
    QString folder(const QString& relative, bool withPlugins = true) const {
        const QString path = dir_.filePath(relative);
        QDir().mkpath(withPlugins ? path + "/Plug-ins" : path);
        return path;
    }

    static QString linkPath(const QString& location) { return location + "/Plug-ins/tessaly.aip"; }

    // An uninstall entry under the 64-bit root, or under `root` when given.
    void add(const QString& subkey, const QString& name, const QString& version,
             const QString& location, const QString& root = QString()) const {
        ASSERT_TRUE(registerUninstallEntry(subkey, {name, version, location}, root));
    }

private:
    QTemporaryDir dir_;
    ScopedEnvironment env_;
};

// Ends the test program when the test is still running after `limit`: for calls that wait
// for a child process without a deadline of their own.
class Deadline {
public:
    explicit Deadline(std::chrono::seconds limit = std::chrono::seconds(60))
        : watchdog_([this, limit] {
              std::unique_lock<std::mutex> lock(lock_);
              if (!ended_.wait_for(lock, limit, [this] { return done_; })) {
                  std::fprintf(stderr, "deadline passed: the test still waits for a child\n");
                  std::fflush(stderr);
                  std::_Exit(124);
              }
          }) {}
    ~Deadline() {
        {
            std::lock_guard<std::mutex> guard(lock_);
            done_ = true;
        }
        ended_.notify_all();
        watchdog_.join();
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

private:
    std::mutex lock_;
    std::condition_variable ended_;
    bool done_ = false;
    std::thread watchdog_;
};

inline std::string str(const QString& text) {
    return text.toStdString();
}

}  // namespace tessaly::test
