#pragma once

// Runs the real `easel` program of the build tree's dist as a user would from a shell: no
// display, and temporary, runtime and configuration folders of the test's own.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace tessaly::e2e {

struct EaselRun {
    bool finished = false;
    int exitCode = -1;
    QByteArray out;
    QString err;

    // Standard output's lines; the last is the companion's answer.
    QList<QByteArray> lines() const { return out.trimmed().split('\n'); }
    QJsonObject answer() const {
        const QList<QByteArray> all = lines();
        return QJsonDocument::fromJson(all.isEmpty() ? QByteArray() : all.back()).object();
    }
};

class EaselProgram : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString path(const QString& name) const { return dir.filePath(name); }

    void writeFile(const QString& name, const QByteArray& content) {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // Runs easel with `arguments` as a batch job would: no display, its own temporary and
    // runtime folders. Waits at most 60 s, then kills it.
    EaselRun run(const QStringList& arguments, const QStringList& extraEnvironment = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "TESSALY_SCRIPT",
                                 "EASEL_MAJOR_VERSION"}) {
            env.remove(name);
        }
        QDir(dir.path()).mkpath("runtime");
        QFile::setPermissions(path("runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert("TMPDIR", dir.path());
        env.insert("XDG_RUNTIME_DIR", path("runtime"));
        env.insert("XDG_CONFIG_HOME", path("config"));
        for (const QString& entry : extraEnvironment)
            env.insert(entry.section('=', 0, 0), entry.section('=', 1));

        QProcess easel;
        easel.setProcessEnvironment(env);
        easel.setWorkingDirectory(dir.path());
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

    QTemporaryDir dir;
};

}  // namespace tessaly::e2e
