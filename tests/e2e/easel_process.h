#pragma once

// Runs the real `easel` program (EASEL_PROGRAM) as a batch job would run: no display, and its
// own temporary, runtime and configuration folders inside a test's folder.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

namespace tessaly::e2e {

struct EaselRun {
    bool finished = false;
    int exitCode = -1;  // -1 when it did not end by itself
    QByteArray out;
    QString err;

    // Standard output's lines; the last is the companion's answer.
    QList<QByteArray> lines() const { return out.trimmed().split('\n'); }
    QJsonObject answer() const {
        const QList<QByteArray> all = lines();
        return QJsonDocument::fromJson(all.isEmpty() ? QByteArray() : all.back()).object();
    }
};

// Runs easel with `arguments` in `folder`, with "NAME=VALUE" entries of `extraEnvironment`
// added. Waits at most 60 s, then kills it.
inline EaselRun runEasel(const QString& folder, const QStringList& arguments,
                         const QStringList& extraEnvironment = {}) {
    const QDir dir(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "TESSALY_SCRIPT",
                             "EASEL_MAJOR_VERSION"}) {
        env.remove(name);
    }
    dir.mkpath("runtime");
    QFile::setPermissions(dir.filePath("runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert("TMPDIR", folder);
    env.insert("XDG_RUNTIME_DIR", dir.filePath("runtime"));
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    for (const QString& entry : extraEnvironment)
        env.insert(entry.section('=', 0, 0), entry.section('=', 1));

    QProcess easel;
    easel.setProcessEnvironment(env);
    easel.setWorkingDirectory(folder);
    easel.start(EASEL_PROGRAM, arguments);
    EaselRun result;
    result.finished = easel.waitForFinished(60000);
    if (!result.finished) {
        easel.kill();
        easel.waitForFinished(5000);
    }
    result.exitCode = easel.exitStatus() == QProcess::NormalExit ? easel.exitCode() : -1;
    result.out = easel.readAllStandardOutput();
    result.err = QString::fromUtf8(easel.readAllStandardError());
    return result;
}

}  // namespace tessaly::e2e
