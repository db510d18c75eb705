// The native probe runs in a process of its own (opengl_probe_peer), so a driver that crashes
// or hangs fails a test instead of taking the test program with it; every run has a deadline.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "case_name.h"

namespace {

using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;

// finished is false when the peer failed to start or missed a deadline; exitCode stays -1 unless
// the peer exited normally, so a crash or a kill is never read as success.
struct PeerRun {
    bool finished = false;
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the peer with `env` (on top of this process's environment minus any display) and
// waits at most 30 s.
PeerRun runPeer(const QStringList& arguments, const QProcessEnvironment& changes) {
    // Starts from this process's environment but drops the display variables and both Qt
    // variables, so the peer prints "<unset>" for them unless a test puts them back.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_OPENGL");
    env.remove("QT_ANGLE_PLATFORM");
    // Applied after the removals, so a test's DISPLAY replaces the one that was dropped.
    for (const QString& name : changes.keys()) {
        env.insert(name, changes.value(name));
    }
    QProcess peer;
    peer.setProcessEnvironment(env);
    peer.start(OPENGL_PROBE_PEER, arguments);
    PeerRun run;
    // The two waits run one after the other: a peer that never starts skips the second wait, and
    // the worst case is 30 s to start plus 30 s to finish.
    run.finished = peer.waitForStarted(30000) && peer.waitForFinished(30000);
    if (!run.finished) {
        // Killed and reaped within 5 s so the exit status and the output read below belong to an
        // ended process.
        peer.kill();
        peer.waitForFinished(5000);
    }
    run.exitCode = peer.exitStatus() == QProcess::NormalExit ? peer.exitCode() : -1;
    // The output is read only after the process ends, so it holds everything the peer wrote.
    run.out = peer.readAllStandardOutput().toStdString();
    run.err = peer.readAllStandardError().toStdString();
    return run;
}

// An empty list yields an empty environment, which makes runPeer change nothing beyond its
// removals.
QProcessEnvironment vars(std::initializer_list<std::pair<const char*, const char*>> list) {
    QProcessEnvironment env;
    for (const auto& [name, value] : list) {
        env.insert(name, value);
    }
    return env;
}

// Taken by value, so the caller's environment is left unchanged. For example, "/fake" with an
// inherited "/usr/lib" gives "/fake:/usr/lib", putting the fake driver first for the loader. With
// nothing inherited the value is just "/fake", with no trailing colon.
QProcessEnvironment withFakeDriver(QProcessEnvironment env, const char* directory) {
    const QString old = QProcessEnvironment::systemEnvironment().value("LD_LIBRARY_PATH");
    env.insert("LD_LIBRARY_PATH", old.isEmpty() ? directory : QString(directory) + ":" + old);
    return env;
}

// What the fake driver traced, in order.
std::vector<std::string> trace(const std::string& err) {
    std::vector<std::string> events;
    const std::string prefix = "fake-egl: ";
    // Finds the prefix anywhere in the error output and resumes one character past each match.
    // "fake-egl: +display\n" yields "+display".
    for (std::size_t at = err.find(prefix); at != std::string::npos;
         at = err.find(prefix, at + 1)) {
        // When the last event has no newline, end is npos; the length then overshoots and substr
        // takes the rest of the string.
        const std::size_t end = err.find('\n', at);
        events.push_back(err.substr(at + prefix.size(), end - at - prefix.size()));
    }
    return events;
}

// The parameter is the DISPLAY value; "" means none is passed to the peer.
class SystemProbe : public ::testing::TestWithParam<const char*> {};

// The machine's own driver (Mesa's software one at least) is found and read, with no display
// at all or with a display that does not exist, and the selection decides.
TEST_P(SystemProbe, ReadsTheDriverWithoutADisplay) {
    // Testing the first character separates the empty parameter; with "" the peer gets no DISPLAY
    // at all, because runPeer removed it.
    const PeerRun run = runPeer({}, GetParam()[0] ? vars({{"DISPLAY", GetParam()}}) : vars({}));

    ASSERT_TRUE(run.finished) << "the probe did not end in time";
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr("Hardware OpenGL specs:\n - Version: "));
    // Needs digits, a dot and a digit, so a version such as "4.5 Mesa" passes while an empty one
    // fails.
    EXPECT_THAT(run.out, ContainsRegex(" - Version: [0-9]+\\.[0-9]"));
    EXPECT_THAT(run.out, ContainsRegex(" - Renderer: [^\n]+\n"));
    // Error entries start with "ERROR", so this excludes any failed step inside the probe.
    EXPECT_THAT(run.out, Not(HasSubstr("ERROR")));
}

// Test names may hold only letters, digits and underscores, so ":4711" is renamed missing_display
// and "" becomes no_display.
INSTANTIATE_TEST_SUITE_P(Displays, SystemProbe, ::testing::Values("", ":4711"),
                         [](const auto& row) {
                             return std::string(row.param[0] ? "missing_display" : "no_display");
                         });

// The probe's whole road through a driver that fails nowhere: its strings decide the
// workaround, and everything made is released in reverse order.
TEST(FakeDriverProbe, ReadsTheStringsAndReleasesEverything) {
    // No setting argument is given, so the automatic rules decide; the fake strings with version
    // 1.1.0 match the no-driver rule.
    const PeerRun run =
        runPeer({}, withFakeDriver(vars({{"FAKE_GL_VERSION", "1.1.0"}}), FAKE_EGL_DIR));

    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.out,
              "Hardware OpenGL specs:\n"
              " - Version: 1.1.0\n"
              " - Vendor: Microsoft Corporation\n"
              " - Renderer: GDI Generic\n"
              "GPUBlacklist: It looks like this Windows has no graphics drivers at all, switching "
              "to software rendering.\n"
              "Applying GPU workaround: Software\n"
              "QT_OPENGL=software\n"
              "QT_ANGLE_PLATFORM=<unset>\n");
    // Each "+" marks something made and each "-" a release; the expected order shows the four are
    // undone in reverse.
    EXPECT_EQ(trace(run.err),
              (std::vector<std::string>{"+display", "+surface", "+context", "+current", "-current",
                                        "-context", "-surface", "-display"}));
}

// failing names the call the fake driver is told to fail through FAKE_EGL_FAIL; logged is the text
// after "ERROR: GPUBlacklist: "; trace is the expected event list.
struct FailureCase {
    std::string name;
    const char* failing;
    const char* logged;
    std::vector<std::string> trace;
};

// Lets gtest print a failing parameter by its name rather than as raw bytes.
void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class FakeDriverFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FakeDriverFailure, LogsOneErrorReleasesWhatWasMadeAndChangesNothing) {
    const FailureCase& c = GetParam();
    // The "software" setting is passed, yet the expected output shows both variables unset: a
    // failed probe applies no choice and logs no specs lines.
    const PeerRun run =
        runPeer({"software"}, withFakeDriver(vars({{"FAKE_EGL_FAIL", c.failing}}), FAKE_EGL_DIR));

    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.out, std::string("ERROR: GPUBlacklist: ") + c.logged +
                           "\nQT_OPENGL=<unset>\nQT_ANGLE_PLATFORM=<unset>\n");
    EXPECT_EQ(trace(run.err), c.trace);
}

// The expected traces list only what was made before the failing step. The eglGetDisplay and
// eglInitialize failures record nothing. bind, config and surface release the display alone. A
// failing eglMakeCurrent still records "-current" before the context and surface are released.
INSTANTIATE_TEST_SUITE_P(
    Steps, FakeDriverFailure,
    ::testing::Values(
        FailureCase{
            "display", "eglGetDisplay", "unable to get native display (EGL error 0x3000)", {}},
        FailureCase{"initialize", "eglInitialize", "eglInitialize failed (EGL error 0x3001)", {}},
        FailureCase{
            "bind", "eglBindAPI", "eglBindAPI failed (EGL error 0x300c)", {"+display", "-display"}},
        FailureCase{"config",
                    "eglChooseConfig",
                    "eglChooseConfig failed (EGL error 0x3000)",
                    {"+display", "-display"}},
        FailureCase{"surface",
                    "eglCreatePbufferSurface",
                    "eglCreatePbufferSurface failed (EGL error 0x3003)",
                    {"+display", "-display"}},
        FailureCase{"context",
                    "eglCreateContext",
                    "eglCreateContext failed (EGL error 0x3009)",
                    {"+display", "+surface", "-surface", "-display"}},
        FailureCase{
            "make_current",
            "eglMakeCurrent",
            "eglMakeCurrent failed (EGL error 0x3002)",
            {"+display", "+surface", "+context", "-current", "-context", "-surface", "-display"}},
        FailureCase{"strings",
                    "glGetString",
                    "glGetString failed",
                    {"+display", "+surface", "+context", "+current", "-current", "-context",
                     "-surface", "-display"}}),
    tessaly::test::caseName);

// A library that has the name but not the functions.
TEST(FakeDriverProbe, ALibraryWithoutTheFunctionsIsNoDriver) {
    // INCOMPLETE_EGL_DIR holds a library whose name matches but which lacks the functions; the one
    // expected line shows the probe stops before touching any driver.
    const PeerRun run = runPeer({"software"}, withFakeDriver(vars({}), INCOMPLETE_EGL_DIR));

    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.out,
              "ERROR: GPUBlacklist: unable to access native OpenGL API\n"
              "QT_OPENGL=<unset>\nQT_ANGLE_PLATFORM=<unset>\n");
}

}  // namespace
