// Where the pipes of the current user live, and what is refused there.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <ostream>
#include <string>

#include "case_name.h"
#include "child_process.h"
#include "local_socket_server.h"
#include "pipe_test_support.h"
#include "scoped_variable.h"
#include "server_connection.h"
#include "socket_folder_posix.h"

namespace fxpipe::test {
namespace {

// Points XDG_RUNTIME_DIR, TMPDIR and XDG_CACHE_HOME into a fresh folder for one test and
// restores them.
class SocketFolder : public ::testing::Test {
protected:
    // Both folders exist and are private from the start, so a test gets the runtime folder unless
    // it spoils it.
    void SetUp() override {
        ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
        ASSERT_EQ(mkdir(temp.c_str(), 0700), 0);
    }

    // The temporary fallback carries the effective user id, so with TMPDIR=/t and uid 1000 it is
    // /t/tessaly-1000.
    std::string tempFolder() const { return temp + "/tessaly-" + std::to_string(geteuid()); }
    std::string cacheFolder() const {
        char host[256] = {};
        // One byte short of the buffer, so the zeroed array keeps its terminating zero even if a
        // long host name is cut.
        gethostname(host, sizeof host - 1);
        return dir.file("cache") + "/tessaly-pipes-" + host;
    }

    // The variables are restored before the folder goes.
    TempDir dir;
    std::string runtime = dir.file("runtime");
    std::string temp = dir.file("temp");
    tessaly::test::ScopedVariable runtimeVariable{"XDG_RUNTIME_DIR", runtime.c_str()};
    tessaly::test::ScopedVariable tempVariable{"TMPDIR", temp.c_str()};
    tessaly::test::ScopedVariable cacheVariable{"XDG_CACHE_HOME", dir.file("cache").c_str()};
};

// lstat, not stat, so a link in the folder's place would not pass; only the permission bits are
// compared, and they must be exactly owner-only.
TEST_F(SocketFolder, IsMadePrivateUnderTheRuntimeFolder) {
    std::string folder;
    ASSERT_EQ(posix::find_SocketFolder(true, folder), 0);
    EXPECT_EQ(folder, runtime + "/tessaly");
    struct stat info {};
    ASSERT_EQ(lstat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
}

TEST_F(SocketFolder, FallsBackToTheTemporaryFolderWhenTheRuntimeFolderIsUnsafe) {
    const std::string linked = dir.file("linked");
    ASSERT_EQ(symlink(runtime.c_str(), linked.c_str()), 0);
    const std::string open = dir.file("open");
    ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
    // mkdir's mode is cut by the umask, so chmod is what sets 0755 exactly, letting the group and
    // others read and enter.
    ASSERT_EQ(chmod(open.c_str(), 0755), 0);

    // An empty value, a relative path, a link, a folder open to others and a missing folder each
    // send the server to the temporary folder, and so does the variable left unset.
    for (const std::string& value :
         {std::string(), std::string("relative/run"), linked, open, dir.file("missing")}) {
        setenv("XDG_RUNTIME_DIR", value.c_str(), 1);
        std::string folder;
        EXPECT_EQ(posix::find_SocketFolder(true, folder), 0) << value;
        EXPECT_EQ(folder, tempFolder()) << value;
    }
    unsetenv("XDG_RUNTIME_DIR");
    std::string folder;
    EXPECT_EQ(posix::find_SocketFolder(true, folder), 0);
    EXPECT_EQ(folder, tempFolder());
}

// A client looks without creating: it gets ENOENT, no folder is made, and create_ServerConnection
// reports that same code as GLE=2.
TEST_F(SocketFolder, ClientNeitherCreatesItNorFindsAPipe) {
    std::string file;
    EXPECT_EQ(posix::find_SocketFile("x", false, file), ENOENT);
    EXPECT_FALSE(exists(runtime + "/tessaly"));
    EXPECT_EQ(outcomeOf([] { create_ServerConnection("x"); }),
              "error:connect_server:Could not open pipe. GLE=2\n");
}

// prepare spoils the given folder path; error is the errno expected once every candidate has been
// spoiled that way.
struct RefusalCase {
    std::string name;
    std::function<void(const std::string& folder, const std::string& elsewhere)> prepare;
    int error;
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.name;
}

class SocketFolderRefuses : public SocketFolder,
                            public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(SocketFolderRefuses, WhatOthersCouldReachAndBothEndsMoveOnToTheNextName) {
    const std::string elsewhere = dir.file("elsewhere");
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
    GetParam().prepare(runtime + "/tessaly", elsewhere);
    // GTEST_SKIP inside prepare returns only from the lambda, so the test has to check for the
    // skip itself before going on.
    if (testing::Test::IsSkipped())
        return;

    // A client before any server finds no pipe yet, and nothing was made for it.
    std::string found;
    // With the runtime folder refused, the temporary folder is the candidate; the client must
    // neither find it nor create it until the server has made it.
    EXPECT_EQ(posix::find_SocketFolder(false, found), ENOENT);
    EXPECT_FALSE(exists(tempFolder()));
    ASSERT_EQ(posix::find_SocketFolder(true, found), 0);
    EXPECT_EQ(found, tempFolder());
    ASSERT_EQ(posix::find_SocketFolder(false, found), 0);
    EXPECT_EQ(found, tempFolder());

    // Another user took the temporary folder's name as well: the user's cache folder is next.
    ASSERT_EQ(rmdir(tempFolder().c_str()), 0);
    // The same refusal is now placed at the temporary folder's path, which moves both ends on to
    // the cache folder.
    GetParam().prepare(tempFolder(), elsewhere);
    ASSERT_EQ(posix::find_SocketFolder(true, found), 0);
    EXPECT_EQ(found, cacheFolder());
    ASSERT_EQ(posix::find_SocketFolder(false, found), 0);
    EXPECT_EQ(found, cacheFolder());
}

TEST_P(SocketFolderRefuses, WhenEveryNameIsTakenBothEndsSayWhy) {
    const std::string elsewhere = dir.file("elsewhere");
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
    // With the runtime variable unset, the temporary folder is the first candidate; the cache
    // parent is made so that prepare can put something at the cache folder's path.
    unsetenv("XDG_RUNTIME_DIR");
    ASSERT_EQ(mkdir(dir.file("cache").c_str(), 0700), 0);
    for (const std::string& folder : {tempFolder(), cacheFolder()}) {
        GetParam().prepare(folder, elsewhere);
        if (testing::Test::IsSkipped())
            return;
    }
    const int error = GetParam().error;
    std::string found;
    // Creating and looking up fail the same way, with the case's errno.
    EXPECT_EQ(posix::find_SocketFolder(true, found), error);
    EXPECT_EQ(posix::find_SocketFolder(false, found), error);

    // Both ends report it with the system's code.
    const std::string name = uniquePipeName();
    RecordingCallback unused([](const std::string&) { return std::string(); });
    ChildProcess nobody(kNoProcess, 0);
    {
        // The server's connect and the client's connection both carry the folder's errno in their
        // error text.
        LocalSocketServerImpl server(name, unused);
        EXPECT_EQ(outcomeOf([&] { server.connect(&nobody); }),
                  "error:connect:CreateNamedPipe: Error " + std::to_string(error) + "\n");
    }
    EXPECT_EQ(outcomeOf([&] { create_ServerConnection(name); }),
              "error:connect_server:Could not open pipe. GLE=" + std::to_string(error) + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SocketFolderRefuses,
    ::testing::Values(
        RefusalCase{"a_link_to_a_private_folder",
                    [](const std::string& folder, const std::string& elsewhere) {
                        // A link is refused with ELOOP even when it points to a private folder.
                        ASSERT_EQ(symlink(elsewhere.c_str(), folder.c_str()), 0);
                    },
                    ELOOP},
        RefusalCase{"a_file", [](const std::string& folder, const std::string&) { touch(folder); },
                    ENOTDIR},
        RefusalCase{"open_to_others",
                    [](const std::string& folder, const std::string&) {
                        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
                        // 0711 lets others enter the folder but not list it, and that is already
                        // refused with EACCES.
                        ASSERT_EQ(chmod(folder.c_str(), 0711), 0);
                    },
                    EACCES},
        RefusalCase{"owned_by_another_user",
                    [](const std::string& folder, const std::string&) {
                        // Only root can chown a folder to another user, so the case is skipped for
                        // anyone else.
                        if (geteuid() != 0)
                            GTEST_SKIP() << "only root can give a folder away";
                        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
                        ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
                    },
                    EACCES}),
    tessaly::test::caseName);

struct NameCase {
    std::string name;
    std::string pipeName;
    int error;
};

void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.name << ": \"" << c.pipeName << "\"";
}

class SocketFileName : public SocketFolder, public ::testing::WithParamInterface<NameCase> {};

// make_PipePath adds the prefix, and find_SocketFile puts what follows it as the file name under
// runtime/tessaly; a backslash stays an ordinary character.
TEST_P(SocketFileName, IsOnePlainFileNameInTheFolder) {
    std::string file;
    const int error = posix::find_SocketFile(make_PipePath(GetParam().pipeName), true, file);
    EXPECT_EQ(error, GetParam().error);
    if (error == 0) {
        EXPECT_EQ(file, runtime + "/tessaly/" + GetParam().pipeName);
    }
}

// A name must be a single path component other than . or ..; 120 characters is refused as too
// long, because a socket's address holds only a short path.
INSTANTIATE_TEST_SUITE_P(
    Cases, SocketFileName,
    ::testing::Values(NameCase{"plain", "tessaly_pipe_abcdefghij", 0},
                      NameCase{"with_backslash", "a\\b", 0}, NameCase{"empty", "", EINVAL},
                      NameCase{"dot", ".", EINVAL}, NameCase{"dot_dot", "..", EINVAL},
                      NameCase{"climbing_out", "../x", EINVAL},
                      NameCase{"into_a_subfolder", "a/b", EINVAL},
                      NameCase{"too_long_for_a_socket", std::string(120, 'n'), ENAMETOOLONG}),
    tessaly::test::caseName);

}  // namespace
}  // namespace fxpipe::test
