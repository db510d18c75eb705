/*
 * Checks readRegularFile and unpackGzip. A table of paths made in a fresh temporary folder checks
 * which things are read and which are refused, and with what status and error text. A gzip round
 * trip checks the size limit, data that is cut short, and data that is not gzip. The local gzip
 * helper builds the packed input with zlib.
 */
#include "bounded_read.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <zlib.h>

#include <functional>

#include "case_name.h"

namespace easel {
namespace {

// Window bits of 16 + MAX_WBITS ask zlib for a gzip header and trailer rather than a bare zlib
// stream. The buffer is sized by deflateBound, so a single deflate with Z_FINISH finishes, and it
// is then trimmed to total_out. Failures are only EXPECTed, so the test goes on with whatever came
// out.
QByteArray gzip(const QByteArray& data) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY), Z_OK);
    QByteArray out(static_cast<int>(deflateBound(&z, static_cast<uLong>(data.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(static_cast<int>(z.total_out));
    deflateEnd(&z);
    return out;
}

// One row of the table: a label for the test name, a maker run inside the test's own temporary
// folder, the status readRegularFile must return, and text its error must contain.
struct FileCase {
    const char* name;
    // Makes what lies at `path`; returns the path to read (a device names itself).
    std::function<QString(const QString& path)> make;
    ReadStatus status;
    const char* says;  // a part of the error
};

void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.name;
}

class BoundedRead : public ::testing::TestWithParam<FileCase> {};

// Nothing but a regular file within the limit is read, and nothing waits: a FIFO without a
// writer would hold a plain open for ever, which the test's deadline would catch.
TEST_P(BoundedRead, ReadsOnlyARegularFileWithinTheLimit) {
    // Each row gets a new folder, so makers never see each other's leftovers. `data` starts
    // non-empty so the test shows it is replaced: with the limit of 1000, a read leaves exactly
    // the 1000 bytes written, and any refusal leaves it empty.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = GetParam().make(dir.filePath("thing"));
    QByteArray data = "left over";
    QString error;
    EXPECT_EQ(readRegularFile(path, 1000, &data, &error), GetParam().status);
    EXPECT_TRUE(error.contains(GetParam().says)) << error.toStdString();
    if (GetParam().status == ReadStatus::Read)
        EXPECT_EQ(data, QByteArray(1000, 'x'));
    else
        EXPECT_TRUE(data.isEmpty());
}

// The QFile closes when it goes out of scope, so the bytes are on disk before the path is read. A
// 1000-byte file sits exactly at the limit and is read, while a 1001-byte file is over it.
QString writeBytes(const QString& path, int count) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(count, 'x'));
    return path;
}

// "Missing" puts its name under "thing", which was never made, so even the parent folder is
// absent.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoundedRead,
    ::testing::Values(FileCase{"AtTheLimit", [](const QString& p) { return writeBytes(p, 1000); },
                               ReadStatus::Read, ""},
                      FileCase{"OverTheLimit", [](const QString& p) { return writeBytes(p, 1001); },
                               ReadStatus::TooLarge, "larger than 1000 bytes"},
                      FileCase{"Missing", [](const QString& p) { return p + "/nothing"; },
                               ReadStatus::Missing, "no such file"},
                      FileCase{"Fifo",
                               [](const QString& p) {
                                   // A named pipe with no writer; readRegularFile must refuse it
                                   // from its type rather than block opening it.
                                   EXPECT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0);
                                   return p;
                               },
                               ReadStatus::NotRegular, "FIFO"},
                      FileCase{"Folder",
                               [](const QString& p) {
                                   EXPECT_TRUE(QDir().mkdir(p));
                                   return p;
                               },
                               ReadStatus::NotRegular, "folder"},
                      FileCase{"EndlessDevice", [](const QString&) { return QString("/dev/zero"); },
                               ReadStatus::NotRegular, "device"}),
    tessaly::test::caseName);

// Four MiB of one letter is unpacked only when the limit is at least its full size, and one byte
// less (4194303) is refused. Half of the packed bytes is refused as cut short. "<svg/>" is not
// gzip and comes back unchanged even though its 6 bytes exceed the limit of 3. `out` and `error`
// are reused across the calls.
TEST(UnpackGzip, StopsAtTheLimitAndRefusesDamagedData) {
    const QByteArray text(4 * 1024 * 1024, 'A');
    const QByteArray packed = gzip(text);
    QByteArray out;
    QString error;
    ASSERT_TRUE(unpackGzip(packed, text.size(), &out, &error)) << error.toStdString();
    EXPECT_EQ(out, text);

    EXPECT_FALSE(unpackGzip(packed, text.size() - 1, &out, &error));
    EXPECT_TRUE(error.contains("more than 4194303 bytes (a gzip bomb?)")) << error.toStdString();

    EXPECT_FALSE(unpackGzip(packed.left(packed.size() / 2), text.size(), &out, &error));
    EXPECT_TRUE(error.contains("cut short")) << error.toStdString();

    ASSERT_TRUE(unpackGzip("<svg/>", 3, &out, &error)) << "other data is passed as it is";
    EXPECT_EQ(out, "<svg/>");
}

}  // namespace
}  // namespace easel
