// Starting the installer child and reading its exit code.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "elevation.h"
#include "elevation_posix.h"
#include "installer_fixture.h"

namespace {

using tessaly::test::Deadline;

// The child's code comes back as a signed byte, so 253 reads as -3. A child killed by a signal
// reads 128 plus the signal's number, here 128 + 9 = 137 for KILL.
TEST(Elevation, TheChildsExitCodeComesBackAsItGaveIt) {
    Deadline deadline;
    EXPECT_EQ(posix::runAndWait({"/bin/sh", "-c", "exit 0"}), 0);
    EXPECT_EQ(posix::runAndWait({"/bin/sh", "-c", "exit 2"}), 2);
    EXPECT_EQ(posix::runAndWait({"/bin/sh", "-c", "exit 253"}), -3);  // exit(-3)
    EXPECT_EQ(posix::runAndWait({"/bin/sh", "-c", "kill -KILL $$"}), 128 + 9);
}

// A path to nothing, a path to a folder and a bare name all read kElevatedNotStarted, since a bare
// name is not searched for in PATH.
TEST(Elevation, AProgramThatCannotStartReadsMinusOne) {
    Deadline deadline;
    QTemporaryDir dir;
    EXPECT_EQ(posix::runAndWait({dir.filePath("missing")}), kElevatedNotStarted);
    EXPECT_EQ(posix::runAndWait({dir.path()}), kElevatedNotStarted);  // a folder
    // Not looked up in PATH.
    EXPECT_EQ(posix::runAndWait({"sh", "-c", "exit 0"}), kElevatedNotStarted);
    // The elevated run with a folder the user may write also reports a program that cannot start
    // as not started.
    EXPECT_EQ(runElevated(dir.filePath("missing"), {}, {dir.path()}), kElevatedNotStarted);
}

TEST(Elevation, ArgumentsReachTheChildUnparsed) {
    Deadline deadline;
    // The value holds quotes, a space, a semicolon, a command substitution and backticks. The
    // child's shell exits with 7 only if $1 and $2 arrived equal, so any splitting or expansion on
    // the way gives another code.
    const QString tricky = "--install-plugins=\"/tmp/a b;$(touch x)`y`'z\"";
    EXPECT_EQ(
        posix::runAndWait({"/bin/sh", "-c", "[ \"$1\" = \"$2\" ] && exit 7", "sh", tricky, tricky}),
        7);
    // The same through the elevated run, which takes the direct way for folders the user may
    // write.
    QTemporaryDir dir;
    EXPECT_EQ(runElevated("/bin/sh", {"-c", "[ \"$1\" = \"$2\" ] && exit 7", "sh", tricky, tricky},
                          {dir.path()}),
              7);
}

// A helper that runs the program passes the program's code back, with 254 reading as -2. A helper
// that itself ends with 126 or 127 reads as not started.
TEST(Elevation, AHelpersOwnFailuresReadAsNotStarted) {
    Deadline deadline;
    QTemporaryDir dir;
    // Writes a shell script that only its owner may read, write and run, and returns its path.
    auto helper = [&](const QString& name, const QByteArray& body) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body + "\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    };
    const QString passing = helper("passing", "exec \"$@\"");
    EXPECT_EQ(posix::runThroughHelper(passing, "/bin/sh", {"-c", "exit 1"}), 1);
    EXPECT_EQ(posix::runThroughHelper(passing, "/bin/sh", {"-c", "exit 254"}), -2);
    EXPECT_EQ(posix::runThroughHelper(helper("dismissed", "exit 126"), "/bin/sh", {}),
              kElevatedNotStarted);
    EXPECT_EQ(posix::runThroughHelper(helper("refused", "exit 127"), "/bin/sh", {}),
              kElevatedNotStarted);
}

// An empty list counts as writable. One missing folder makes the whole list unwritable.
TEST(Elevation, FoldersThatDoNotExistCannotBeWritten) {
    QTemporaryDir dir;
    EXPECT_TRUE(posix::mayWriteAll({}));
    EXPECT_TRUE(posix::mayWriteAll({dir.path()}));
    EXPECT_FALSE(posix::mayWriteAll({dir.path(), dir.filePath("missing")}));
}

}  // namespace
