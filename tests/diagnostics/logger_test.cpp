/*
 * Tests the process logger: each entry is written with a timestamp and level to a file and without
 * a timestamp to the console, and a per-entry mask chooses between the two. Entries made before
 * initialize reach the console only, and initialize may succeed once. On POSIX the log folder must
 * be a private folder of the user's own. A link, another owner, open permissions or a pipe makes
 * the logger fall back to a per-user folder under the temporary folder, or to the console alone,
 * and it retries the file on later entries. Each test gets a fresh temporary root and a logger
 * whose console is a string stream.
 */
#include "logger.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <QString>

#include "case_name.h"
#include "qt_messages.h"
#include "temp_env.h"

namespace toolbox {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// lstat does not follow links, so a link or pipe counts as existing even when its target is
// missing.
bool exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

class Logger : public ::testing::Test {
protected:
    std::string folder() const { return root.path() + "/tessaly"; }
    // Where the log goes when the state folder's is refused.
    std::string fallback() const {
        // The fallback folder name carries the effective user id, so each user gets a separate
        // one.
        return root.path() + "/Tessaly-" + std::to_string(::geteuid()) + "/application.txt";
    }
    std::string file() const { return folder() + "/application.txt"; }

    tessaly::test::ScopedTempRoot root;
    std::ostringstream console;
    // Declared after console, so the stream already exists when the logger is constructed to write
    // into it.
    logger log{console};
};

// The console omits the time and the INFORMATION prefix but keeps WARNING and ERROR. The file
// prefixes every entry with HH:MM:SS and its level. A two-line entry gets its prefix only once,
// and an empty entry still yields a line in both outputs. The seconds pattern accepts up to 69.
TEST_F(Logger, WritesTimedTaggedLinesToTheFileAndUntimedOnesToTheConsole) {
    log.initialize("Tessaly", "application.txt");
    logstream(log_level::information, 3, log) << "started " << 42;
    logstream(log_level::warning, 3, log) << QString::fromUtf8("Gr\xC3\xBC\xC3\x9F");
    logstream(log_level::error, 3, log) << "two\nlines";
    logstream(log_level::information, 3, log);

    EXPECT_EQ(console.str(), "started 42\nWARNING: Gr\xC3\xBC\xC3\x9F\nERROR: two\nlines\n\n");

    const std::string t = "[0-2][0-9]:[0-5][0-9]:[0-6][0-9] ";
    const std::regex expected(t + "INFORMATION: started 42\n" + t +
                              "WARNING: Gr\xC3\xBC\xC3\x9F\n" + t + "ERROR: two\nlines\n" + t +
                              "INFORMATION: \n");
    const std::string text = readFile(file());
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

TEST_F(Logger, AnEntryBeforeInitialisationReachesTheConsoleOnly) {
    logstream(log_level::warning, 3, log) << "early";
    // Nothing is created on disk until initialize is called.
    EXPECT_FALSE(exists(folder()));

    log.initialize("Tessaly", "application.txt");
    logstream(log_level::information, 3, log) << "later";

    EXPECT_EQ(console.str(), "WARNING: early\nlater\n");
    const std::string text = readFile(file());
    EXPECT_THAT(text, HasSubstr("later"));
    EXPECT_THAT(text, ::testing::Not(HasSubstr("early")));
}

// The second logstream argument picks the outputs: 0 writes to neither, 1 to the file only, 2 to
// the console only, and 3, used elsewhere, to both.
TEST_F(Logger, MaskChoosesTheOutputs) {
    log.initialize("Tessaly", "application.txt");
    logstream(log_level::error, 0, log) << "nowhere";
    logstream(log_level::error, 1, log) << "file only";
    logstream(log_level::error, 2, log) << "console only";

    EXPECT_EQ(console.str(), "ERROR: console only\n");
    const std::string text = readFile(file());
    EXPECT_THAT(text, HasSubstr("ERROR: file only\n"));
    EXPECT_THAT(text, ::testing::Not(HasSubstr("nowhere")));
    EXPECT_THAT(text, ::testing::Not(HasSubstr("console only")));
}

// Invalid arguments surface as std::runtime_error. A second call fails even with different
// arguments and leaves the first file in use, and the second folder is never created.
TEST_F(Logger, InitialisationRules) {
    auto errorOf = [this](const std::string& dir, const std::string& name) -> std::string {
        try {
            log.initialize(dir, name);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "";
    };
    EXPECT_EQ(errorOf("Tessaly", ""), "Logger initializer requires log dir and file name");
    EXPECT_EQ(errorOf("", "application.txt"), "Logger initializer requires log dir and file name");
    EXPECT_EQ(errorOf("Tessaly", "application.txt"), "");
    EXPECT_EQ(errorOf("Other", "installation-plugin.txt"),
              "Logger initializer must be called only once");

    logstream(log_level::information, 3, log) << "kept";
    EXPECT_THAT(readFile(file()), HasSubstr("kept"));
    EXPECT_FALSE(exists(root.path() + "/other"));
}

// The first logger is destroyed at the end of the block before the folder is checked. The folder
// must carry mode 0700, and the next initialize must truncate the old log.
TEST_F(Logger, CreatesThePrivateFolderAndStartsTheFileAfresh) {
    {
        std::ostringstream first;
        logger previous(first);
        previous.initialize("Tessaly", "application.txt");
        logstream(log_level::information, 3, previous) << "previous run";
    }
    struct stat info {};
    ASSERT_EQ(::stat(folder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    log.initialize("Tessaly", "application.txt");
    logstream(log_level::information, 3, log) << "this run";
    const std::string text = readFile(file());
    EXPECT_THAT(text, HasSubstr("this run"));
    EXPECT_THAT(text, ::testing::Not(HasSubstr("previous run")));
}

TEST_F(Logger, ReplacesAPlainFileStandingInPlaceOfTheFolder) {
    std::ofstream(folder()) << "not a folder";
    log.initialize("Tessaly", "application.txt");
    logstream(log_level::information, 3, log) << "inside";
    EXPECT_THAT(readFile(file()), HasSubstr("inside"));
}

// Someone else's folder or a link in the folder's or the file's place would let another
// user read the log or have it overwrite a file of their choice.
TEST_F(Logger, RefusesALinkInPlaceOfTheFolder) {
    // The folder's place holds a link to a private folder. The logger must not follow it: the
    // entry goes to the fallback file, and nothing is written inside the link's target.
    const std::string elsewhere = root.path() + "/elsewhere";
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
    ASSERT_EQ(::symlink(elsewhere.c_str(), folder().c_str()), 0);

    log.initialize("Tessaly", "application.txt");
    logstream(log_level::warning, 3, log) << "still shown";

    EXPECT_EQ(console.str(), "WARNING: still shown\n");
    EXPECT_FALSE(exists(elsewhere + "/application.txt"));
    EXPECT_THAT(readFile(fallback()), HasSubstr("still shown"));
}

// The file's place holds a link to another file. The target keeps its content, and the entry still
// reaches the console.
TEST_F(Logger, RefusesALinkInPlaceOfTheFile) {
    const std::string victim = root.path() + "/victim.txt";
    std::ofstream(victim) << "precious";
    ASSERT_EQ(::mkdir(folder().c_str(), 0700), 0);
    ASSERT_EQ(::symlink(victim.c_str(), file().c_str()), 0);

    log.initialize("Tessaly", "application.txt");
    logstream(log_level::information, 3, log) << "entry";

    EXPECT_EQ(console.str(), "entry\n");
    EXPECT_EQ(readFile(victim), "precious");
}

// Requires root to give both folders away. With both the state folder and the fallback folder
// owned by another user, the entry reaches only the console.
TEST_F(Logger, RefusesAFolderOfAnotherOwner) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs the right to give a folder away";
    }
    ASSERT_EQ(::mkdir(folder().c_str(), 0777), 0);
    ASSERT_EQ(::chown(folder().c_str(), 65534, 65534), 0);
    // The folder in the temporary folder is taken first as well.
    const std::string squatted = root.path() + "/Tessaly-" + std::to_string(::geteuid());
    ASSERT_EQ(::mkdir(squatted.c_str(), 0777), 0);
    ASSERT_EQ(::chown(squatted.c_str(), 65534, 65534), 0);

    log.initialize("Tessaly", "application.txt");
    logstream(log_level::information, 3, log) << "entry";

    EXPECT_EQ(console.str(), "entry\n");
    EXPECT_FALSE(exists(file()));
    EXPECT_FALSE(exists(fallback()));
}

// A folder of the user's own that others may enter is no better: anyone could plant a pipe in
// it, on which opening the log would wait for ever, or read the log.
TEST_F(Logger, RefusesAFolderOthersMayEnterAndLogsToThePrivateOneInstead) {
    // A folder of the user's own that is open to all, with a pipe in the file's place. The logger
    // moves to the fallback file and creates it with mode 0600.
    ASSERT_EQ(::mkdir(folder().c_str(), 0700), 0);
    ASSERT_EQ(::chmod(folder().c_str(), 0777), 0);
    ASSERT_EQ(::mkfifo(file().c_str(), 0666), 0);

    log.initialize("Tessaly", "application.txt");
    logstream(log_level::information, 3, log) << "entry";

    EXPECT_EQ(console.str(), "entry\n");
    EXPECT_THAT(readFile(fallback()), HasSubstr("entry"));
    struct stat info {};
    ASSERT_EQ(::stat(fallback().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// The folder is private but the file is a pipe. The entry must complete without blocking, and the
// pipe must be left in place.
TEST_F(Logger, NeverWaitsOnAPipeInPlaceOfTheFile) {
    ASSERT_EQ(::mkdir(folder().c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo(file().c_str(), 0666), 0);

    log.initialize("Tessaly", "application.txt");
    logstream(log_level::information, 3, log) << "entry";

    EXPECT_EQ(console.str(), "entry\n");
    struct stat info {};
    ASSERT_EQ(::lstat(file().c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// No log location is usable at initialize, so the first entry reaches the console only. Once the
// temporary folder exists, the next entry creates the fallback file. That shows the file is
// retried on each entry, and earlier entries are not replayed.
TEST_F(Logger, RetriesTheFileOnEveryEntryUntilItCanBeWritten) {
    // No state folder can be made under a file, and the temporary folder is not there yet.
    const std::string blocked = root.path() + "/a file";
    std::ofstream(blocked) << "in the way";
    ::setenv("XDG_STATE_HOME", (blocked + "/state").c_str(), 1);
    const std::string missing = root.path() + "/not-yet";
    ::setenv("TMPDIR", missing.c_str(), 1);
    log.initialize("Tessaly", "application.txt");
    logstream(log_level::information, 3, log) << "lost";

    ASSERT_EQ(::mkdir(missing.c_str(), 0700), 0);
    logstream(log_level::information, 3, log) << "kept";

    EXPECT_EQ(console.str(), "lost\nkept\n");
    const std::string text =
        readFile(missing + "/Tessaly-" + std::to_string(::geteuid()) + "/application.txt");
    EXPECT_THAT(text, HasSubstr("kept"));
    EXPECT_THAT(text, ::testing::Not(HasSubstr("lost")));
}

// Eight threads write 200 entries each. Every line in the file must match the pattern for a whole
// entry, and there must be exactly 1600 lines, so entries are never interleaved or lost.
TEST_F(Logger, EntriesFromManyThreadsStayWholeLines) {
    log.initialize("Tessaly", "application.txt");
    const int threads = 8;
    const int entries = 200;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([this, t] {
            for (int i = 0; i < entries; ++i) {
                logstream(log_level::warning, 3, log) << "thread " << t << " entry " << i;
            }
        });
    }
    for (std::thread& w : workers) {
        w.join();
    }
    std::istringstream lines(readFile(file()));
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        EXPECT_THAT(line, MatchesRegex("[0-9:]{8} WARNING: thread [0-9] entry [0-9]+"));
        ++count;
    }
    EXPECT_EQ(count, threads * entries);
}

// One Qt message type and the exact console text it must produce.
struct QtMessageCase {
    const char* name;
    QtMsgType type;
    const char* console;
};

void PrintTo(const QtMessageCase& c, std::ostream* out) {
    *out << c.name;
}

class QtMessages : public ::testing::TestWithParam<QtMessageCase> {};

// The logger is never initialised, so only the console can receive the message. Debug messages are
// dropped, info messages are printed bare, warnings become WARNING, and both critical and fatal
// messages become ERROR.
TEST_P(QtMessages, MapToLevels) {
    std::ostringstream console;
    logger log(console);
    log_qt_message(GetParam().type, "text", log);
    EXPECT_EQ(console.str(), GetParam().console);
}

INSTANTIATE_TEST_SUITE_P(
    Types, QtMessages,
    ::testing::Values(QtMessageCase{"debug_dropped", QtDebugMsg, ""},
                      QtMessageCase{"info", QtInfoMsg, "text\n"},
                      QtMessageCase{"warning", QtWarningMsg, "WARNING: text\n"},
                      QtMessageCase{"critical", QtCriticalMsg, "ERROR: text\n"},
                      QtMessageCase{"fatal", QtFatalMsg, "ERROR: text\n"}),
    tessaly::test::caseName);

}  // namespace
}  // namespace toolbox
