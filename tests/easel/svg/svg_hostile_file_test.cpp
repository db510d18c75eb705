// Files made to hurt the reader end quickly in a drawing with a warning or in a clear refusal.
// Nothing here is timed: a reader that hangs is caught by the test run's deadline.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "case_name.h"
#include "hostile_files.h"
#include "svg.h"

namespace easel {
namespace {

using hostile::HostileFile;

class SvgHostileFile : public ::testing::TestWithParam<HostileFile> {};

TEST_P(SvgHostileFile, IsReadWithAWarningOrRefusedWithTheReason) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    GetParam().write(QDir(dir.path()));
    const QString path = QDir(dir.path()).filePath("art.svg");
    Document doc;
    QString error;
    QStringList warnings;
    const bool read = readSvgFile(path, &doc, &error, &warnings);
    if (GetParam().refusal) {
        EXPECT_FALSE(read);
        EXPECT_TRUE(error.startsWith(path + ":")) << error.toStdString();
        EXPECT_TRUE(error.contains(GetParam().refusal)) << error.toStdString();
        return;
    }
    ASSERT_TRUE(read) << error.toStdString();
    EXPECT_EQ(warnings.join('\n').contains(GetParam().warning ? GetParam().warning : "\x01"),
              GetParam().warning != nullptr)
        << warnings.join('\n').toStdString();
    // The drawing's own art is there, and a linked drawing only when it leads nowhere.
    int images = 0;
    doc.walk([&](const Art& a) {
        images += a.type == plugin::host::ArtType::Placed;
        return true;
    });
    EXPECT_EQ(images, GetParam().warning ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Files, SvgHostileFile, ::testing::ValuesIn(hostile::hostileFiles()),
                         tessaly::test::caseName);

}  // namespace
}  // namespace easel
