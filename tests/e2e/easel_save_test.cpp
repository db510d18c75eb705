// Saving never loses a file: the real `easel --batch` writing over an existing file on a disk
// that fills up mid-save either completes or fails with the old file byte for byte intact.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "batch.h"
#include "case_name.h"
#include "easel_program.h"
#include "full_disk.h"

namespace tessaly::e2e {
namespace {

constexpr char kDrawing[] = R"svg(<svg xmlns="http://www.w3.org/2000/svg"
    width="120mm" height="80mm" viewBox="0 0 120 80">
  <rect id="box" x="10" y="20" width="100" height="40" fill="#2a6fb0" stroke="#102030"/>
  <text x="20" y="45" font-family="DejaVu Sans" font-size="12" fill="#f2c230">Fresh roast</text>
</svg>
)svg";

// What was on the disk before the save: the output must be this, or a whole new file.
const QByteArray kOld = QByteArray("old file, which must survive\n").repeated(40);

struct Output {
    const char* name;
    const char* file;    // the file written over
    const char* option;  // the option that names it
    const char* magic;   // how a whole new file begins
};

void PrintTo(const Output& output, std::ostream* os) {
    *os << output.name;
}

class EaselSaveOnAFullDisk : public EaselProgram, public ::testing::WithParamInterface<Output> {
protected:
    void SetUp() override {
        EaselProgram::SetUp();
        writeFile("cup.svg", kDrawing);
        ASSERT_TRUE(QDir(dir.path()).mkdir("disk"));
    }

    EaselRun save(const test::FullDisk& disk) {
        QStringList arguments{"--batch",         path("cup.svg"),
                              "--select",        "box",
                              "--top",           "80mm",
                              "--bottom",        "60mm",
                              GetParam().option, disk.path(GetParam().file)};
        // A mock-up comes beside the label, which goes to a disk with room.
        if (QString(GetParam().option) == "--mockup")
            arguments << "--output" << path("label.svg");
        return run(arguments, disk.environment());
    }

    static QByteArray contents(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The folder's files other than the filler: no temporary file may be left behind.
    static QStringList leftovers(const QString& folder) {
        return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot);
    }
};

TEST_P(EaselSaveOnAFullDisk, FailsAndLeavesTheOldFileWhole) {
    test::FullDisk disk(path("disk"));
    ASSERT_TRUE(disk.place(GetParam().file, kOld));
    // A page of room: the new file starts to be written, then the disk is full.
    disk.fill(4096);

    const EaselRun r = save(disk);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, easel::kExitOutput) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("cannot write")) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("wrote " + disk.path(GetParam().file))) << r.err.toStdString();
    EXPECT_EQ(contents(disk.path(GetParam().file)), kOld);
    EXPECT_EQ(leftovers(disk.path("")), QStringList{GetParam().file})
        << (disk.real() ? "on a full tmpfs" : "through the full-disk shim");
}

TEST_P(EaselSaveOnAFullDisk, CompletesWhenThereIsRoom) {
    test::FullDisk disk(path("disk"));
    ASSERT_TRUE(disk.place(GetParam().file, kOld));
    disk.fill(1 << 20);

    const EaselRun r = save(disk);
    ASSERT_TRUE(r.finished);
    ASSERT_EQ(r.exitCode, easel::kExitCommitted) << r.err.toStdString();
    const QByteArray written = contents(disk.path(GetParam().file));
    EXPECT_TRUE(written.startsWith(GetParam().magic)) << written.left(16).toStdString();
    // The failing case above is only a proof if the new file would not have fit in its room.
    EXPECT_GT(written.size(), 4096);
}

INSTANTIATE_TEST_SUITE_P(Formats, EaselSaveOnAFullDisk,
                         ::testing::Values(Output{"svg", "label.svg", "--output", "<?xml"},
                                           Output{"png", "label.png", "--output", "\x89PNG"},
                                           Output{"pdf", "label.pdf", "--output", "%PDF-"},
                                           Output{"mockup", "cup.png", "--mockup", "\x89PNG"}),
                         test::caseName);

}  // namespace
}  // namespace tessaly::e2e
