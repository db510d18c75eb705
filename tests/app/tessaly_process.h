#pragma once

// Runs the real Tessaly program in a process of its own, with its temporary folder, settings
// and display set up for a test, and collects what it leaves behind.

#include <functional>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace tessaly::test {

struct TessalyRun {
    bool finished = false;  // ended by itself with an exit code: not killed, no crash
    int exitCode = 0;       // as the program returned it: -1 reads -1, not 255
    QByteArray out;
    QByteArray err;
};

class TessalyProcess {
public:
    TessalyProcess() {
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert("TMPDIR", dir_.path());
        env_.insert("XDG_STATE_HOME", dir_.path());
        env_.insert("XDG_CONFIG_HOME", dir_.filePath("config"));
        // No run here draws anything, and Qt's offscreen platform leaks its screen at exit,
        // which the sanitizer build reports as a failure.
        env_.insert("QT_QPA_PLATFORM", "minimal");
        env_.remove("TESSALY_SCRIPT");
        // A sanitizer's report ends the program with 1 by default, the code some runs expect
        // as their own result; a code of its own keeps such a report from passing as one.
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
            const QString given = env_.value(name);
            env_.insert(name, given.isEmpty() ? "exitcode=86" : given + ":exitcode=86");
        }
    }

    QProcessEnvironment& environment() { return env_; }

    // As under a privilege helper or a batch job: no display of any kind, no platform chosen.
    void withoutDisplay() {
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
            env_.remove(name);
        }
    }
    // Holds the program back until `file` exists, the way the plug-in's pipe exists long before
    // a started program gets to it even on a busy machine. The waiting shell execs Tessaly, so
    // the process id stays the one `run` reports.
    void startOnceExists(const QString& file) { gate_ = file; }

    // Writes the user's settings store (Qt's INI text) as the program will find it.
    void writeSettings(const QByteArray& text) {
        QDir(dir_.path()).mkpath("config/Quillmoor");
        QFile file(dir_.filePath("config/Quillmoor/Tessaly.conf"));
        if (file.open(QIODevice::WriteOnly)) {
            file.write(text);
        }
    }

    QString logFolder() const { return dir_.filePath("tessaly"); }

    QString logText(const QString& name) const {
        QFile file(QDir(logFolder()).filePath(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    bool hasLog(const QString& name) const {
        return QFile::exists(QDir(logFolder()).filePath(name));
    }

    // Runs Tessaly with `arguments` and waits at most 30 s for it to end. `started` is called
    // with the process id as soon as the program runs.
    TessalyRun run(const QStringList& arguments,
                   const std::function<void(qint64 pid)>& started = {}) {
        QProcess process;
        process.setProcessEnvironment(env_);
        if (gate_.isEmpty()) {
            process.start(TESSALY_EXECUTABLE, arguments);
        } else {
            // At most 2000 looks, 10 ms apart.
            const QString wait =
                "gate=$1; shift; n=0\n"
                "while [ ! -e \"$gate\" ]; do\n"
                "  n=$((n + 1)); [ \"$n\" -le 2000 ] || exit 97; sleep 0.01\n"
                "done\n"
                "exec \"$@\"\n";
            process.start("/bin/sh",
                          QStringList{"-c", wait, "sh", gate_, TESSALY_EXECUTABLE} + arguments);
        }
        TessalyRun result;
        if (started && process.waitForStarted(30000)) {
            started(process.processId());
        }
        const bool ended = process.waitForFinished(30000);
        if (!ended) {
            process.kill();
            process.waitForFinished(5000);
        }
        // After a crash the exit code holds the signal's number, which could pass as a result.
        result.finished = ended && process.exitStatus() == QProcess::NormalExit;
        result.exitCode = static_cast<signed char>(process.exitCode());
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        return result;
    }

private:
    QTemporaryDir dir_;
    QProcessEnvironment env_;
    QString gate_;
};

}  // namespace tessaly::test
