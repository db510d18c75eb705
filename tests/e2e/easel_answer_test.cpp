// What `easel --batch` tells a script: standard output holds JSON lines only, its last line
// never claims a success whose result is not there, the input is not overwritten by mistake,
// and a label that exactly fits its cup is no overlap.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>

#include "batch.h"
#include "case_name.h"
#include "easel_program.h"

namespace tessaly::e2e {
namespace {

// A 100 x 40 mm label; the second is exactly as wide as an 80 mm cup's circumference, written
// to as many digits as a designer's program keeps.
constexpr char kDrawing[] = R"svg(<svg xmlns="http://www.w3.org/2000/svg"
    xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape"
    xmlns:sodipodi="http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd"
    width="300mm" height="100mm" viewBox="0 0 300 100">
  <sodipodi:namedview inkscape:document-units="mm"/>
  <g inkscape:groupmode="layer" inkscape:label="Art">
    <rect id="box" x="10" y="10" width="100" height="40" fill="#2a6fb0"/>
    <rect id="exact" x="10" y="55" width="251.32741228718345" height="40" fill="#e76f51"/>
  </g>
</svg>
)svg";

class EaselAnswer : public EaselProgram {
protected:
    void SetUp() override {
        EaselProgram::SetUp();
        writeFile("cup.svg", kDrawing);
    }
    QStringList job(const QString& output) const {
        // The 100 mm label overlaps itself on this cup (94.25 mm round at the top).
        return QStringList{"--batch", path("cup.svg"), "--select", "box"} +
               QStringList{"--top", "30mm", "--bottom", "25mm", "--output", output};
    }
};

void expectOnlyJsonLines(const EaselRun& r) {
    for (const QByteArray& line : r.lines())
        EXPECT_TRUE(QJsonDocument::fromJson(line).isObject()) << line.toStdString();
}

TEST_F(EaselAnswer, StandardOutputHoldsOnlyJsonLines) {
    const EaselRun r = run(job(path("out.svg")) + QStringList{"--cut-line"});
    ASSERT_TRUE(r.finished);
    ASSERT_EQ(r.exitCode, easel::kExitCommitted) << r.err.toStdString();
    EXPECT_EQ(r.lines().size(), 2) << r.out.toStdString();  // the dimensions, the answer
    expectOnlyJsonLines(r);
    EXPECT_TRUE(r.answer().value("committed").toBool()) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains("Waiting for connect...")) << r.err.toStdString();
}

// A committed job whose result is not written ends with Easel's own line; the companion's
// answer stays just above it.
TEST_F(EaselAnswer, AResultNotWrittenIsNeverTheLastLinesSuccess) {
    struct Case {
        const char* name;
        QStringList more;
        int exitCode;
    };
    for (const Case& c :
         {Case{"unwritable", {"--output", path("no/such/folder/out.svg")}, easel::kExitOutput},
          Case{"strict overlap",
               {"--output", path("out.svg"), "--strict"},
               easel::kExitNotCommitted}}) {
        SCOPED_TRACE(c.name);
        QStringList arguments = job(path("unused.svg"));
        arguments = arguments.mid(0, arguments.size() - 2) + c.more;
        const EaselRun r = run(arguments);
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        expectOnlyJsonLines(r);
        const QJsonObject last = r.answer();
        EXPECT_EQ(last.value("written"), QJsonValue(false)) << r.out.toStdString();
        EXPECT_EQ(last.value("exit").toInt(), c.exitCode);
        EXPECT_FALSE(last.contains("committed"));
        const QList<QByteArray> lines = r.lines();
        ASSERT_GE(lines.size(), 2);
        EXPECT_TRUE(
            QJsonDocument::fromJson(lines[lines.size() - 2]).object().value("committed").toBool())
            << "the companion's own answer, above";
        EXPECT_FALSE(QFile::exists(path("out.svg")));
    }
}

// Made to measure: as wide as the circumference it is fitted to, so neither the plug-in nor
// Easel's print step calls it an overlap, and --strict lets it through.
TEST_F(EaselAnswer, ALabelThatExactlyFitsIsNoOverlap) {
    const EaselRun r = run({"--batch", path("cup.svg"), "--select", "exact", "--top", "80mm",
                            "--bottom", "60mm", "--strict", "--output", path("out.svg")});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, easel::kExitCommitted) << r.err.toStdString();
    EXPECT_EQ(r.answer().value("overlaps"), QJsonValue(false)) << r.out.toStdString();
    const QList<QByteArray> lines = r.lines();
    ASSERT_EQ(lines.size(), 2) << r.out.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(lines[0]).object().value("overlaps"), QJsonValue(false));
}

struct SameFileCase {
    std::string name;
    QString output;  // in the test's folder; "link" and "hard" are made to lead to cup.svg
};

class EaselSameFile : public EaselAnswer, public ::testing::WithParamInterface<SameFileCase> {};

TEST_P(EaselSameFile, IsRefusedUnlessInPlace) {
    std::filesystem::create_directory(path("sub").toStdString());
    std::filesystem::create_symlink(path("cup.svg").toStdString(), path("link.svg").toStdString());
    std::filesystem::create_hard_link(path("cup.svg").toStdString(),
                                      path("hard.svg").toStdString());
    QFile original(path("cup.svg"));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    original.close();

    const QStringList arguments = job(path(GetParam().output));
    const EaselRun refused = run(arguments);
    ASSERT_TRUE(refused.finished);
    EXPECT_EQ(refused.exitCode, easel::kExitUsage) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains("--in-place")) << refused.err.toStdString();
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(original.readAll(), before);
    original.close();

    // The file the output names is replaced whole (a link by a file of its own).
    const EaselRun replaced = run(arguments + QStringList{"--in-place"});
    EXPECT_EQ(replaced.exitCode, easel::kExitCommitted) << replaced.err.toStdString();
    QFile output(path(GetParam().output));
    ASSERT_TRUE(output.open(QIODevice::ReadOnly));
    EXPECT_NE(output.readAll(), before);
}

INSTANTIATE_TEST_SUITE_P(Paths, EaselSameFile,
                         ::testing::Values(SameFileCase{"same path", "cup.svg"},
                                           SameFileCase{"through a folder", "sub/../cup.svg"},
                                           SameFileCase{"symbolic link", "link.svg"},
                                           SameFileCase{"hard link", "hard.svg"}),
                         tessaly::test::caseName);

}  // namespace
}  // namespace tessaly::e2e
