// The report a peer leaves: written whole, and never in place of anything but a regular file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <QTemporaryDir>

#include "case_name.h"
#include "step_report.h"

namespace {

using tessaly::test::StepReport;

std::string contents(const std::string& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// An earlier report at the same path must be replaced wholly by the new lines, not appended to.
TEST(StepReport, ReplacesAnEarlierReportWhole) {
    QTemporaryDir dir;
    const std::string file = dir.filePath("report").toStdString();
    std::ofstream(file) << "an earlier run's\n";

    StepReport report(file);
    report.note("connected");
    EXPECT_TRUE(report.write("end"));

    EXPECT_EQ(contents(file), "connected\nend\n");
    // access returning nonzero means the temporary .part twin no longer exists once the rename has
    // moved it into place.
    EXPECT_NE(::access((file + ".part").c_str(), F_OK), 0);
}

// One kind of entry that is not a regular file: how to make it, and the file type lstat must still
// report afterwards.
struct NotAFile {
    const char* name;
    bool needsRoot;
    // Makes something that is not a regular file at `path`.
    std::function<void(const std::string& path, const std::string& dir)> make;
    mode_t type;  // what must still be there afterwards
};
// Lets gtest print the case by its name in failure messages.
void PrintTo(const NotAFile& c, std::ostream* os) {
    *os << c.name;
}

class StepReportRefuses : public ::testing::TestWithParam<NotAFile> {};

TEST_P(StepReportRefuses, AReportPathThatIsNotARegularFile) {
    const NotAFile& c = GetParam();
    if (c.needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "only root can make a device node";
    QTemporaryDir dir;
    // Checks both refusals: first the odd entry sits at the report path itself, then at the
    // temporary twin of a report named second, whose twin is second.part.
    for (const std::string name : {"report", "second.part"}) {
        const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
        c.make(path, dir.path().toStdString());

        StepReport report(name == "report" ? path : dir.filePath("second").toStdString());
        report.note("connected");
        EXPECT_FALSE(report.write("end")) << name;

        struct stat info {};
        // lstat, not stat, so a link is examined itself rather than its target.
        ASSERT_EQ(::lstat(path.c_str(), &info), 0) << name;
        // The entry must have been left as it was, not replaced by a plain file.
        EXPECT_EQ(info.st_mode & S_IFMT, c.type) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StepReportRefuses,
    ::testing::Values(
        // Like /dev/null: a character device of its own, so nothing of the system is at stake.
        NotAFile{"CharacterDevice", true,
                 [](const std::string& path, const std::string&) {
                     // Making a device node needs root, hence needsRoot and the skip in the test.
                     ASSERT_EQ(::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
                 },
                 S_IFCHR},
        NotAFile{"Fifo", false,
                 [](const std::string& path, const std::string&) {
                     ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
                 },
                 S_IFIFO},
        NotAFile{"Folder", false,
                 [](const std::string& path, const std::string&) {
                     ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
                 },
                 S_IFDIR},
        NotAFile{"LinkToAFile", false,
                 [](const std::string& path, const std::string& dir) {
                     // The target exists, so the link leads to a real regular file and must still
                     // be refused.
                     std::ofstream(dir + "/target") << "kept\n";
                     ASSERT_EQ(::symlink((dir + "/target").c_str(), path.c_str()), 0);
                 },
                 S_IFLNK}),
    tessaly::test::caseName);

}  // namespace
