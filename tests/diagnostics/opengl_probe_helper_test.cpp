// The OpenGL probe in its helper program: the real helper against stand-in drivers, and
// stand-in helpers that fail the ways a helper can (a crash, a hang, no answer, an endless
// one). Whatever happens, the caller gets an answer or one error entry, before its deadline.

#include "opengl_probe_helper.h"

#include <fcntl.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include <QFile>
#include <QTemporaryDir>

#include "case_name.h"
#include "helper_process.h"
#include "scoped_variable.h"

namespace toolbox::gpu {
namespace {

using tessaly::test::ScopedVariable;

// A stand-in helper: a shell script in a folder of its own.
class ScriptHelper {
public:
    explicit ScriptHelper(const char* body) {
        QFile file(path());
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray("#!/bin/sh\n") + body + "\n");
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString path() const { return dir_.filePath("probe"); }

private:
    QTemporaryDir dir_;
};

struct Outcome {
    bool probed = false;
    DriverInfo info;
    std::string log;
};

Outcome probeWith(const QString& program, std::chrono::milliseconds deadline) {
    std::ostringstream console;
    logger log{console};
    Outcome outcome;
    outcome.probed = create_HelperOpenGLProbe(program, deadline)->probe(outcome.info, log);
    outcome.log = console.str();
    return outcome;
}

// The real helper, its driver a stand-in put first on the library path it inherits.
class RealHelper : public ::testing::Test {
protected:
    static std::string libraryPath() {
        const QByteArray old = qgetenv("LD_LIBRARY_PATH");
        return old.isEmpty() ? FAKE_EGL_DIR : FAKE_EGL_DIR ":" + old.toStdString();
    }
    ScopedVariable path_{"LD_LIBRARY_PATH", libraryPath().c_str()};
};

TEST_F(RealHelper, AnswersWithTheDriversStrings) {
    ScopedVariable version("FAKE_GL_VERSION", "1.1.0");
    const Outcome outcome = probeWith(OPENGL_PROBE_HELPER, std::chrono::seconds(30));

    EXPECT_TRUE(outcome.probed) << outcome.log;
    EXPECT_EQ(outcome.info.version, "1.1.0");
    EXPECT_EQ(outcome.info.vendor, "Microsoft Corporation");
    EXPECT_EQ(outcome.info.renderer, "GDI Generic");
    EXPECT_EQ(outcome.log, "");
}

// The probe's own entry reaches the caller's log as if the probe had run there.
TEST_F(RealHelper, PassesOnTheProbesFailure) {
    ScopedVariable failing("FAKE_EGL_FAIL", "eglInitialize");
    const Outcome outcome = probeWith(OPENGL_PROBE_HELPER, std::chrono::seconds(30));

    EXPECT_FALSE(outcome.probed);
    EXPECT_EQ(outcome.info.version, "");
    EXPECT_EQ(outcome.log, "ERROR: GPUBlacklist: eglInitialize failed (EGL error 0x3001)\n");
}

struct BrokenHelperCase {
    std::string name;
    const char* script;  // null: no helper at all
    std::string logged;
};

void PrintTo(const BrokenHelperCase& c, std::ostream* out) {
    *out << c.name;
}

class BrokenHelper : public ::testing::TestWithParam<BrokenHelperCase> {};

TEST_P(BrokenHelper, IsAFailedProbeWithOneErrorEntry) {
    const BrokenHelperCase& c = GetParam();
    const ScriptHelper helper(c.script ? c.script : "");
    const QString program = c.script ? helper.path() : helper.path() + ".missing";
    const Outcome outcome = probeWith(program, std::chrono::milliseconds(300));

    EXPECT_FALSE(outcome.probed);
    std::string expected = "ERROR: GPUBlacklist: " + c.logged + "\n";
    if (!c.script) {
        expected = "ERROR: GPUBlacklist: can't start the OpenGL probe " + program.toStdString() +
                   ": " + c.logged + "\n";
    }
    EXPECT_EQ(outcome.log, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenHelper,
    ::testing::Values(
        BrokenHelperCase{"missing", nullptr, "No such file or directory"},
        BrokenHelperCase{"crashes", "kill -SEGV $$", "the OpenGL probe was ended by signal 11"},
        BrokenHelperCase{"hangs", "exec sleep 30",
                         "the OpenGL probe gave no answer within 300 ms and was stopped"},
        // Its output closed, the helper looks done but is not.
        BrokenHelperCase{"hangs_after_closing_its_output", "exec >&-\nexec sleep 30",
                         "the OpenGL probe gave no answer within 300 ms and was stopped"},
        BrokenHelperCase{"lacks_a_library",
                         "echo 'error while loading shared libraries' >&2\nexit 127",
                         "the OpenGL probe ended with code 127 without an answer"},
        BrokenHelperCase{"says_something_else", "echo hello",
                         "the OpenGL probe's answer was not understood"},
        BrokenHelperCase{"answers_in_part", "echo 'version: 4.5'",
                         "the OpenGL probe's answer was not understood"},
        // Read up to a limit, then its pipe is closed under it.
        BrokenHelperCase{"writes_without_end", "exec yes",
                         "the OpenGL probe was ended by signal 13"}),
    tessaly::test::caseName);

// A helper that hangs must not hold what the caller had open: the connection to the plug-in
// is one such descriptor, and the plug-in watches it to see the window go.
TEST(HelperProcess, InheritsNoDescriptorBeyondTheStandardOnes) {
    const int open = ::open("/dev/null", O_RDONLY);  // deliberately without close-on-exec
    ASSERT_GE(open, 3);
    const ScriptHelper helper(
        ("test -e /proc/$$/fd/" + std::to_string(open) + " && echo inherited || echo closed")
            .c_str());
    const HelperRun run =
        toolbox::run_helper_program(helper.path().toStdString(), std::chrono::seconds(30));
    ::close(open);

    EXPECT_EQ(run.end, HelperRun::End::Exited);
    EXPECT_EQ(run.output, "closed\n");
}

}  // namespace
}  // namespace toolbox::gpu
