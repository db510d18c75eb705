// The installer as its screens use it: an installation run through the real installer child,
// and what the user is told afterwards.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include "installer_fixture.h"
#include "plugins_installer.h"

namespace {

using tessaly::test::Deadline;
using tessaly::test::LogCapture;
using tessaly::test::RegistrySandbox;
using tessaly::test::ScopedEnvironment;
using tessaly::test::str;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Two installations, 2021 and 2020, and the environment the installer child inherits: the
// test's temporary folder (for the plan file and the child's log) and no display.
class Install : public ::testing::Test {
protected:
    // TMPDIR decides where the plan file is made. XDG_STATE_HOME decides where the child writes
    // its log, which childLog reads. The minimal platform lets the child start without a display.
    void SetUp() override {
        tmp = registry.folder("tmp", false);
        env.set("TMPDIR", tmp);
        env.set("XDG_STATE_HOME", tmp);
        env.set("QT_QPA_PLATFORM", "minimal");
        // A sanitizer's report must not pass for the child's own exit code 1.
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
            const QString given = qEnvironmentVariable(name);
            // Existing options are kept and the exit code is appended after a colon:
            // "detect_leaks=0" becomes "detect_leaks=0:exitcode=86".
            env.set(name, given.isEmpty() ? "exitcode=86" : given + ":exitcode=86");
        }
        ai2021 = registry.folder("ai2021");
        ai2020 = registry.folder("ai2020");
        registry.add("2021", "Adobe Illustrator 2021", "25.0.1", ai2021);
        registry.add("2020", "Adobe Illustrator 2020", "24.0", ai2020);
        link2021 = RegistrySandbox::linkPath(ai2021);
        link2020 = RegistrySandbox::linkPath(ai2020);
        // The canonical folder of the built module, so comparisons with the link targets the child
        // writes use resolved paths. Only the 2021 module is built here.
        extensions = QFileInfo(QString(PLUGIN_MODULE)).canonicalPath();
    }

    // The installer's signals, in the order they came.
    QStringList recordSignals(PluginsInstaller& installer) {
        // The lambdas append to this fixture's list. The installer is a local of the test body, so
        // its connections end before the fixture does.
        QStringList* seen = &signals_;
        QObject::connect(&installer, &PluginsInstaller::illustratorsChanged,
                         [seen] { seen->append("illustrators"); });
        QObject::connect(&installer, &PluginsInstaller::errorTitleChanged,
                         [seen] { seen->append("errorTitle"); });
        QObject::connect(&installer, &PluginsInstaller::errorDescriptionChanged,
                         [seen] { seen->append("errorDescription"); });
        return signals_;
    }

    // Reads "installed" from each item, in the order illustrators() lists them.
    static QList<bool> ticks(const PluginsInstaller& installer) {
        QList<bool> result;
        for (const QVariant& item : installer.illustrators()) {
            result.append(item.toMap().value("installed").toBool());
        }
        return result;
    }

    // Returns an empty string when the child wrote no log, so a HasSubstr check fails with a
    // message instead of erroring.
    QString childLog() const {
        QFile file(tmp + "/tessaly/installation-plugin.txt");
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // The canonical path of the built executable, which the installer starts as its child.
    static QString tessaly() { return QFileInfo(QString(TESSALY_EXECUTABLE)).canonicalFilePath(); }

    RegistrySandbox registry;
    ScopedEnvironment env;
    QString tmp, ai2021, ai2020, link2021, link2020, extensions;
    QStringList signals_;
    // Constructed last and destroyed first. install() waits on the child with no limit, so this
    // ends the whole test program if a run hangs.
    Deadline deadline;
};

// An existing link makes the scan tick 2021. Unticking and installing removes the link and
// re-reads the list. Ticking again recreates the link.
TEST_F(Install, TheChildMakesTheTicksTrueOnDiskAndTheListIsReadAgain) {
    ASSERT_TRUE(QFile::link(extensions + "/tessaly-2021.aip", link2021));
    PluginsInstaller installer(tessaly());
    installer.findIllustrators();
    ASSERT_EQ(ticks(installer), (QList<bool>{true, false}));
    // Toggled before recordSignals, so this toggle's own signal is not recorded.
    installer.toggle(0, false);
    recordSignals(installer);

    LogCapture log;
    EXPECT_TRUE(installer.install());

    EXPECT_FALSE(QFileInfo(link2021).isSymLink());
    EXPECT_EQ(ticks(installer), (QList<bool>{false, false}));
    EXPECT_EQ(installer.errorTitle(), "");
    EXPECT_EQ(installer.errorDescription(), "");
    // The list is re-read first, then both error texts are signalled, even though both stay empty.
    EXPECT_EQ(signals_, (QStringList{"illustrators", "errorTitle", "errorDescription"}));
    const std::vector<std::string> lines = log.lines();
    ASSERT_GE(lines.size(), 2u);
    // The plan file is a temporary file under TMPDIR whose name starts with "Tessaly.".
    EXPECT_THAT(lines[0],
                StartsWith(str("Installation instructions stored to: " + tmp + "/Tessaly.")));
    EXPECT_EQ(lines[1], "Running child process with extra privileges");
    // The child's log file prefixes information lines with "INFORMATION: ", unlike the console
    // capture. The trailing newline puts the OK at the end of its line.
    EXPECT_THAT(str(childLog()), HasSubstr(str("INFORMATION: Removing " + link2021 + "... OK\n")));

    installer.toggle(0, true);
    EXPECT_TRUE(installer.install());
    EXPECT_EQ(QFileInfo(link2021).symLinkTarget(), extensions + "/tessaly-2021.aip");
    EXPECT_EQ(ticks(installer), (QList<bool>{true, false}));
    EXPECT_THAT(str(childLog()), HasSubstr(str("INFORMATION: Installing " + link2021 + " -> " +
                                               extensions + "/tessaly-2021.aip... OK\n")));
    // The plan file went with the run.
    EXPECT_EQ(QDir(tmp).entryList({"Tessaly.*"}, QDir::Files), QStringList());
}

// With no module for 2020, its item carries a text in "unavailable". Toggling it does nothing, so
// its tick still reflects the existing link.
TEST_F(Install, AReleaseWithoutAModuleIsShownUnavailableAndLeftAlone) {
    // Only the 2021 module is built. Whatever stands at 2020's link stays as it is.
    ASSERT_TRUE(QFile::link(extensions + "/tessaly-2021.aip", link2020));
    PluginsInstaller installer(tessaly());
    installer.findIllustrators();
    const QVariantList items = installer.illustrators();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].toMap().value("unavailable").toString(), "");
    EXPECT_EQ(items[1].toMap().value("unavailable").toString(),
              "This copy of Tessaly has no plug-in for Illustrator 2020 (tessaly-2020.aip is "
              "missing).");
    installer.toggle(1, false);
    // 2021 has no link, so false. 2020 stays true despite toggle(1, false).
    EXPECT_EQ(ticks(installer), (QList<bool>{false, true}));

    EXPECT_TRUE(installer.install());
    EXPECT_TRUE(QFileInfo(link2020).isSymLink());
    // The child's log never names the 2020 link, so that entry was not put in the plan.
    EXPECT_THAT(str(childLog()), Not(HasSubstr(str(link2020))));
}

// A folder in the link's place makes the child exit with 1, which gives these texts. A rescan
// after clearing the folder and a successful run empties them again.
TEST_F(Install, AFailedOperationIsToldAndTheNextGoodRunClearsIt) {
    ASSERT_TRUE(QDir().mkpath(link2021 + "/in the way"));
    PluginsInstaller installer(tessaly());
    installer.findIllustrators();
    installer.toggle(0, true);
    recordSignals(installer);

    EXPECT_FALSE(installer.install());
    EXPECT_EQ(installer.errorTitle(), "Some of the installation operations failed");
    EXPECT_EQ(installer.errorDescription(),
              "Please make sure that no Acrobat is running and you have enough privileges to "
              "perform the operation.");
    EXPECT_EQ(signals_, (QStringList{"illustrators", "errorTitle", "errorDescription"}));
    EXPECT_THAT(str(childLog()), HasSubstr("ERROR:  - FAILED, skipping this Illustrator\n"));
    EXPECT_THAT(str(childLog()), HasSubstr("Installation done. Number of errors: 1\n"));

    ASSERT_TRUE(QDir(link2021).removeRecursively());
    installer.findIllustrators();
    installer.toggle(0, true);
    EXPECT_TRUE(installer.install());
    EXPECT_EQ(installer.errorTitle(), "");
    EXPECT_EQ(installer.errorDescription(), "");
    // 2020 stays false because its module is not built.
    EXPECT_EQ(ticks(installer), (QList<bool>{true, false}));  // 2020's module is not built
}

// The child path does not exist, so the child cannot start. The list is still re-read, and both
// ticks are false.
TEST_F(Install, AChildThatCannotStartIsToldAsSuch) {
    PluginsInstaller installer(registry.root() + "/no/Tessaly");
    installer.findIllustrators();
    installer.toggle(0, true);
    recordSignals(installer);

    EXPECT_FALSE(installer.install());
    EXPECT_EQ(installer.errorTitle(), "Unable to run plugins installer");
    EXPECT_EQ(installer.errorDescription(),
              "Make sure you allowed Folioform administrative access to your computer, as "
              "otherwise it can't manage Acrobat plugins.");
    EXPECT_EQ(signals_, (QStringList{"illustrators", "errorTitle", "errorDescription"}));
    EXPECT_EQ(ticks(installer), (QList<bool>{false, false}));
}

// Plan-file creation fails before any child is started. No rescan happens, so no "illustrators"
// signal is emitted.
TEST_F(Install, WithoutAPlanFileNothingRuns) {
    // A stand-in child that leaves a mark when it runs.
    const QString child = registry.root() + "/child";
    QFile script(child);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\ntouch \"$0.ran\"\n");
    script.close();
    // The script is owner-executable, so it could run if install() reached it. The absence of its
    // .ran mark proves it was not started.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A file where the temporary folder should be. (A folder that does not exist would not
    // do: Qt then makes temporary files in the root folder.)
    env.set("TMPDIR", child);

    PluginsInstaller installer(child);
    installer.findIllustrators();
    recordSignals(installer);
    LogCapture log;
    EXPECT_FALSE(installer.install());

    EXPECT_EQ(installer.errorTitle(), "Unable to install plugins.");
    EXPECT_EQ(installer.errorDescription(), "Please contact the developers.");
    EXPECT_EQ(signals_, (QStringList{"errorTitle", "errorDescription"}));
    EXPECT_THAT(log.lines(),
                ElementsAre("ERROR: Can't install extensions: failed to create a temporary file"));
    EXPECT_FALSE(QFile::exists(child + ".ran"));
}

// Two entries make the plan longer than the 16-byte file size limit set below.
TEST_F(Install, APlanThatCannotBeWrittenWholeIsNotRun) {
    const QString child = registry.root() + "/child";
    QFile script(child);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\ntouch \"$0.ran\"\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Both releases have their modules beside this child, so both go into the plan.
    ASSERT_TRUE(QDir().mkpath(registry.root() + "/Extensions"));
    for (const char* module : {"tessaly-2021.aip", "tessaly-2020.aip"}) {
        // Opening for writing creates an empty module file. The result of open is not checked.
        QFile(registry.root() + "/Extensions/" + module).open(QIODevice::WriteOnly);
    }
    PluginsInstaller installer(child);
    installer.findIllustrators();
    recordSignals(installer);

    // A disk that fills up after a few bytes of the plan.
    rlimit saved{};
    // The hard limit is kept, so the soft limit can be restored after the call.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const rlimit small{16, saved.rlim_max};
    // Ignoring SIGXFSZ makes an oversized write fail with an error instead of killing the test
    // process.
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    LogCapture log;
    const bool installed = installer.install();
    // The limit and handler are restored before any EXPECT, so gtest's own output is not cut
    // short.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(installed);
    EXPECT_EQ(installer.errorTitle(), "Unable to install plugins.");
    EXPECT_EQ(installer.errorDescription(), "Please contact the developers.");
    EXPECT_EQ(signals_, (QStringList{"errorTitle", "errorDescription"}));
    EXPECT_THAT(log.lines(),
                ElementsAre("ERROR: Can't install extensions: failed to write a temporary file"));
    EXPECT_FALSE(QFile::exists(child + ".ran"));
}

// 0 has no texts. -1 and -2 share a title. Codes missing from the table, such as 3 and 139, get
// the generic title.
TEST(InstallErrorTexts, EveryExitCodeHasItsTexts) {
    const std::pair<int, const char*> titles[] = {
        {0, ""},
        {1, "Some of the installation operations failed"},
        {2, "Fatal error: Problems with accessing installation configuration file"},
        {-1, "Unable to run plugins installer"},
        {-2, "Unable to run plugins installer"},
        {-3, "Failed to run the installer"},
        {3, "Unknown installation error."},
        {139, "Unknown installation error."},
    };
    for (const auto& [code, title] : titles) {
        EXPECT_EQ(installErrorTexts(code).title, title) << code;
    }
    EXPECT_EQ(installErrorTexts(0).description, "");
    EXPECT_EQ(installErrorTexts(2).description,
              "Make sure you allowed Folioform full access to your computer when prompted.");
    EXPECT_EQ(installErrorTexts(-3).description,
              "This is an internal error. Please report it to developers.");
    // For a code with no text of its own, the description quotes the code itself.
    EXPECT_EQ(installErrorTexts(-1073741819).description,
              "Error code is -1073741819. Please report this to developers.");
}

}  // namespace
