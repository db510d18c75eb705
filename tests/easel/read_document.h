#pragma once

// Reads SVG text that a test wrote into a document; a file that does not read fails the test
// with the reader's message.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "document.h"
#include "svg.h"

namespace easel::fixture {

// `fileName` is what the reader's messages name.
inline Document readDocument(const QByteArray& data, const QString& baseDir = {},
                             QStringList* warnings = nullptr,
                             const QString& fileName = "test.svg") {
    Document doc;
    QString error;
    EXPECT_TRUE(readSvg(data, fileName, baseDir, &doc, &error, warnings)) << error.toStdString();
    return doc;
}

}  // namespace easel::fixture
