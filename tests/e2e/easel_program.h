#pragma once

// A test fixture around the real `easel` program of the build tree's dist (easel_process.h):
// a folder of the test's own to write inputs into and to run in.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "easel_process.h"
#include "svg.h"

namespace tessaly::e2e {

class EaselProgram : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // A name in the test's folder; an absolute path stays as it is.
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }

    void writeFile(const QString& name, const QByteArray& content) {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // Runs easel with `arguments` as a batch job would: no display, its own temporary and
    // runtime folders. Waits at most 60 s, then kills it.
    EaselRun run(const QStringList& arguments, const QStringList& extraEnvironment = {}) {
        return runEasel(dir.path(), arguments, extraEnvironment);
    }

    // A file easel wrote, read back as Easel reads a drawing.
    easel::Document readBack(const QString& name) {
        easel::Document doc;
        QString error;
        EXPECT_TRUE(easel::readSvgFile(path(name), &doc, &error)) << error.toStdString();
        return doc;
    }

    QTemporaryDir dir;
};

}  // namespace tessaly::e2e
