// The installer child as a whole program: Tessaly --install-plugins=PLAN and
// --uninstall-plugins, with their exit codes and the log they leave.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDataStream>
#include <QMetaType>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "case_name.h"
#include "installation_plan.h"
#include "installer_fixture.h"
#include "tessaly_process.h"

namespace {

using tessaly::test::RegistrySandbox;
using tessaly::test::str;
using tessaly::test::TessalyProcess;
using tessaly::test::TessalyRun;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Runs the Tessaly executable without a display. TESSALY_REGISTRY names the registry file of the
// test's own RegistrySandbox, so the child reads only the installations each test adds.
class InstallerChild : public ::testing::Test {
protected:
    void SetUp() override {
        tessaly.withoutDisplay();  // as under a privilege helper
        tessaly.environment().insert("TESSALY_REGISTRY", registry.registryFile());
        // The modules a plan may link to are looked for in the Extensions folder beside the
        // executable's canonical location.
        extensions = QFileInfo(QString(TESSALY_EXECUTABLE)).canonicalPath() + "/Extensions";
    }

    // Writes the plan to "plan" at the sandbox root and returns its path. A failed open or write
    // fails the test but does not stop it, and the path is returned either way.
    QString writePlanFile(const QVariantList& plan) {
        const QString path = registry.root() + "/plan";
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(writePlan(file, plan));
        return path;
    }

    // The child's log without the times, from the line `from` on.
    std::vector<std::string> log(const std::string& from = std::string()) const {
        std::vector<std::string> lines;
        // With an empty `from` every line is kept. Otherwise lines are dropped until one equals
        // `from` exactly, and that line and every later one are kept.
        bool started = from.empty();
        for (const QString& line :
             tessaly.logText("installation-plugin.txt").split('\n', Qt::SkipEmptyParts)) {
            // Each log line starts with a nine-character time and its space, which mid(9) cuts
            // off.
            const std::string text = str(line.mid(9));  // "hh:mm:ss "
            started = started || text == from;
            if (started) {
                lines.push_back(text);
            }
        }
        return lines;
    }

    // One plan entry: the link's path, the module it should lead to, and whether the link is to be
    // installed (true) or removed (false).
    static QVariantMap entry(const QString& symlink, const QString& target, bool enabled) {
        return QVariantMap{{"symlink", symlink}, {"target", target}, {"enabled", enabled}};
    }

    RegistrySandbox registry;
    TessalyProcess tessaly;
    QString extensions;
};

// One 2021 installation is listed, and the plan asks for its link to the 2021 module. From the
// plan's header on, the log must hold exactly these five lines.
TEST_F(InstallerChild, LinksATickedInstallationAndLogsTheWholeRun) {
    const QString ai2021 = registry.folder("Adobe Illustrator 2021");
    registry.add("2021", "Adobe Illustrator 2021", "25.0.3", ai2021);
    const QString link = RegistrySandbox::linkPath(ai2021);
    const QString module = extensions + "/tessaly-2021.aip";
    const QString plan = writePlanFile({entry(link, module, true)});

    // Passed as the elevated start passes it: the path in double quotes.
    const TessalyRun run = tessaly.run({"--install-plugins=\"" + plan + "\""});

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    // symLinkTarget gives the absolute path the link leads to, which must be the module path
    // itself.
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), module);
    EXPECT_THAT(log("INFORMATION: Installation plan:"),
                ElementsAre("INFORMATION: Installation plan:",
                            str("INFORMATION:  - symlink: " + link + " -> target: " + module +
                                ", install: true"),
                            "INFORMATION: Processing according to the plan",
                            str("INFORMATION: Installing " + link + " -> " + module + "... OK"),
                            "INFORMATION: Installation done. Number of errors: 0"));
    // The child leaves only its installation log, not the application's log.
    EXPECT_FALSE(tessaly.hasLog("application.txt"));
}

// A folder with something in it stands where the link goes. The child will not remove what is not
// a link to a Tessaly module, so it counts one error, skips the installation and exits with 1.
TEST_F(InstallerChild, AFailedEntryIsCountedAndEndsTheRunWithOne) {
    const QString ai2021 = registry.folder("ai2021");
    registry.add("2021", "Adobe Illustrator 2021", "25.0", ai2021);
    const QString link = RegistrySandbox::linkPath(ai2021);
    // mkpath makes the link's own path a folder, with "locked" inside it.
    ASSERT_TRUE(QDir().mkpath(link + "/locked"));

    const TessalyRun run =
        tessaly.run({"--install-plugins=" +
                     writePlanFile({entry(link, extensions + "/tessaly-2021.aip", true)})});

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(log("INFORMATION: Processing according to the plan"),
                ElementsAre("INFORMATION: Processing according to the plan",
                            str("INFORMATION: Symlink " + link +
                                " already exists. Trying to remove it first"),
                            "ERROR:  - not a link to a Tessaly plug-in module, left alone",
                            "ERROR:  - FAILED, skipping this Illustrator",
                            "INFORMATION: Installation done. Number of errors: 1"));
}

// The plan names a module that does not exist. The child refuses the entry before touching the
// link's place, so no dangling link is left and the run exits with 1.
TEST_F(InstallerChild, ALinkToAModuleThatIsNotThereIsAFailure) {
    // Only the 2021 module is built: a link for 2020 would lead nowhere.
    const QString ai2020 = registry.folder("ai2020");
    registry.add("2020", "Adobe Illustrator 2020", "24.0", ai2020);
    const QString link = RegistrySandbox::linkPath(ai2020);
    const QString module = extensions + "/tessaly-2020.aip";
    // Holds the test's premise: if a 2020 module were ever built, this test would no longer test a
    // missing module.
    ASSERT_FALSE(QFileInfo::exists(module));

    const TessalyRun run =
        tessaly.run({"--install-plugins=" + writePlanFile({entry(link, module, true)})});

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_THAT(log(), Contains(str("ERROR: Refusing " + link + " -> " + module +
                                    ": the plug-in module is not there")));
}

// A Plug-ins folder in a user's hands, as the administrator's child finds it: the child must
// neither remove what is there nor put its link there.
struct UserFolderCase {
    // Labels the case in the test's name.
    const char* name;
    // The reason the log must give after "Refusing LINK: ".
    const char* refusal;
    // Turns the installation's Plug-ins folder into the user's; `system` is a folder the user
    // may not write.
    std::function<void(const QString& plugins, const QString& system)> prepare;
};
void PrintTo(const UserFolderCase& c, std::ostream* os) {
    *os << c.name;
}

// Runs only with an effective user id of 0. SetUp skips before the fixture's own SetUp, so a
// skipped case never starts the child.
class InstallerChildAsAdministrator : public InstallerChild,
                                      public ::testing::WithParamInterface<UserFolderCase> {
protected:
    void SetUp() override {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "only the administrator's child checks who owns the folders";
        }
        InstallerChild::SetUp();
    }
};

TEST_P(InstallerChildAsAdministrator, LeavesAFolderOfAUsersAlone) {
    const UserFolderCase& c = GetParam();
    const QString ai2021 = registry.folder("ai2021");
    registry.add("2021", "Adobe Illustrator 2021", "25.0", ai2021);
    const QString system = registry.folder("system");  // holds Plug-ins, the administrator's
    const QString link = RegistrySandbox::linkPath(ai2021);
    // Passes the installation's Plug-ins folder and a Plug-ins path inside the administrator's
    // folder.
    c.prepare(ai2021 + "/Plug-ins", system + "/Plug-ins");
    // The administrator's own file stands where the plug-in's link would go.
    QFile own(link);
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write("the administrator's");
    own.close();

    const TessalyRun install =
        tessaly.run({"--install-plugins=" +
                     writePlanFile({entry(link, extensions + "/tessaly-2021.aip", true)})});
    // The install run must refuse the link with the case's reason.
    EXPECT_THAT(log(), Contains(str("ERROR: Refusing " + link + ": " + c.refusal)));
    // The uninstall run must refuse the same link for the same reason.
    const TessalyRun uninstall = tessaly.run({"--uninstall-plugins"});
    EXPECT_THAT(log(), Contains(str("ERROR: Refusing " + link + ": " + c.refusal)));

    // Each run counts its refusal as an error and exits with 1.
    for (const TessalyRun& run : {install, uninstall}) {
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 1);
    }
    // Neither run put a link in the file's place, removed the file or changed its contents.
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    EXPECT_EQ(own.readAll(), "the administrator's");
}

INSTANTIATE_TEST_SUITE_P(
    Table, InstallerChildAsAdministrator,
    ::testing::Values(
        UserFolderCase{"ALinkIntoASystemFolder", "the Plug-ins folder is a link",
                       [](const QString& plugins, const QString& system) {
                           // The installation's Plug-ins folder becomes a symbolic link to a path
                           // inside the administrator's folder.
                           ASSERT_TRUE(QDir(plugins).removeRecursively());
                           ASSERT_TRUE(QFile::link(system, plugins));
                       }},
        UserFolderCase{
            "AFolderOfAnotherUser", "the Plug-ins folder does not belong to the administrator",
            [](const QString& plugins, const QString&) {
                // Gives the folder to an owner and group other than the administrator.
                ASSERT_EQ(::chown(QFile::encodeName(plugins).constData(), 65534, 65534), 0);
            }},
        UserFolderCase{"AFolderEveryoneMayWrite", "others may write the Plug-ins folder",
                       [](const QString& plugins, const QString&) {
                           // Mode 0777 lets every user write the folder.
                           ASSERT_EQ(::chmod(QFile::encodeName(plugins).constData(), 0777), 0);
                       }}),
    tessaly::test::caseName);

// Three forged entries: a link outside any listed installation, an existing file to be removed,
// and the listed installation's link aimed at /bin/sh. Each is refused, so the run counts three
// errors and exits with 1.
TEST_F(InstallerChild, AForgedPlanChangesNothingOutsideTheListedLinks) {
    const QString ai2021 = registry.folder("ai2021");
    registry.add("2021", "Adobe Illustrator 2021", "25.0", ai2021);
    const QString elsewhere = registry.folder("elsewhere") + "/Plug-ins/tessaly.aip";
    const QString kept = registry.root() + "/kept";
    // Creates an empty file that the plan asks to remove. It must still exist after the run.
    QFile(kept).open(QIODevice::WriteOnly);

    const TessalyRun run = tessaly.run(
        {"--install-plugins=" + writePlanFile({
                                    entry(elsewhere, extensions + "/tessaly-2021.aip", true),
                                    entry(kept, "", false),
                                    entry(RegistrySandbox::linkPath(ai2021), "/bin/sh", true),
                                })});

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(QFileInfo(elsewhere).isSymLink());
    EXPECT_TRUE(QFile::exists(kept));
    EXPECT_FALSE(QFileInfo(RegistrySandbox::linkPath(ai2021)).isSymLink());
    const std::vector<std::string> lines = log();
    EXPECT_THAT(lines,
                Contains(str("ERROR: Refusing " + elsewhere +
                             ": not the plug-in link of a listed Illustrator installation")));
    EXPECT_THAT(lines,
                Contains(str("ERROR: Refusing " + kept +
                             ": not the plug-in link of a listed Illustrator installation")));
    EXPECT_THAT(lines, Contains(str("ERROR: Refusing " + RegistrySandbox::linkPath(ai2021) +
                                    " -> /bin/sh: not the plug-in module for that Illustrator")));
    EXPECT_THAT(lines, Contains("INFORMATION: Installation done. Number of errors: 3"));
}

struct PlanFileCase {
    const char* name;
    // The option's value, given the sandbox folder; the file "empty" is empty, "damaged" is
    // damaged, "folder" is a folder and "pipe" a named pipe that nobody ever writes to.
    const char* value;
    // The exit code the child must end with.
    int exitCode;
    std::vector<std::string> logTail;  // the last lines of the log
};
void PrintTo(const PlanFileCase& c, std::ostream* os) {
    *os << c.name;
}

class InstallerChildPlanFile : public InstallerChild,
                               public ::testing::WithParamInterface<PlanFileCase> {};

// Runs the child with --install-plugins= and the case's value, where SANDBOX stands for the
// sandbox root. It checks the exit code and the log's last lines, and no case may reach the search
// for Illustrator installations.
TEST_P(InstallerChildPlanFile, EndsWithItsCode) {
    const PlanFileCase& c = GetParam();
    // An empty file that names no entries. Its case expects an empty run with exit code 0.
    QFile(registry.root() + "/empty").open(QIODevice::WriteOnly);
    QFile damaged(registry.root() + "/damaged");
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // The damaged file is written by hand with QDataStream and ends on a count of 0x7ffffff0 that
    // no data follows. Its case expects it to be read as an empty plan, not to make the child fail
    // or wait.
    QDataStream out(&damaged);
    out << quint32(1) << quint32(QMetaType::QVariantMap) << quint8(0) << quint32(1)
        << QString("symlink") << quint32(QMetaType::QVariantList) << quint8(0)
        << quint32(0x7ffffff0u);
    damaged.close();
    registry.folder("folder", false);
    // A named pipe that never gets a writer. Its case passes only if the child refuses it without
    // opening it for reading.
    ASSERT_EQ(::mkfifo(QFile::encodeName(registry.root() + "/pipe").constData(), 0600), 0);

    const QString value = QString(c.value).replace("SANDBOX", registry.root());
    const TessalyRun run = tessaly.run({"--install-plugins=" + value});

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, c.exitCode);
    const std::vector<std::string> lines = log();
    // Makes sure the log has enough lines before the tail is cut from its end.
    ASSERT_GE(lines.size(), c.logTail.size());
    EXPECT_EQ(std::vector<std::string>(lines.end() - c.logTail.size(), lines.end()), c.logTail);
    EXPECT_THAT(str(tessaly.logText("installation-plugin.txt")),
                ::testing::Not(HasSubstr("Search for Illustrator")));
}

// The log of a plan with no entries: the header, the processing line and a count of zero errors.
const std::vector<std::string> kEmptyRun = {
    "INFORMATION: Installation plan:", "INFORMATION: Processing according to the plan",
    "INFORMATION: Installation done. Number of errors: 0"};

// No value at all, or only quotes, ends with -3. A missing file, a folder or a pipe ends with 2.
// An empty or damaged plan runs as an empty plan and ends with 0.
INSTANTIATE_TEST_SUITE_P(
    Table, InstallerChildPlanFile,
    ::testing::Values(
        PlanFileCase{
            "NoValue", "", -3, {"ERROR: Invalid command line parameter, installer got no files."}},
        PlanFileCase{"QuotedNothing",
                     "\"\"",
                     -3,
                     {"ERROR: Invalid command line parameter, installer got no files."}},
        PlanFileCase{"Missing", "SANDBOX/missing", 2, {"INFORMATION:  - Error: File not found"}},
        PlanFileCase{"Folder",
                     "SANDBOX/folder",
                     2,
                     {"INFORMATION:  - Error: Can't open file: not a regular file"}},
        // Opened the ordinary way, it would hold the child until the run's deadline.
        PlanFileCase{"Pipe",
                     "SANDBOX/pipe",
                     2,
                     {"INFORMATION:  - Error: Can't open file: not a regular file"}},
        PlanFileCase{"Empty", "SANDBOX/empty", 0, kEmptyRun},
        PlanFileCase{"Damaged", "\"SANDBOX/damaged\"", 0, kEmptyRun}),
    tessaly::test::caseName);

// The registry the child reads is the asking user's file: a pipe planted there is refused at
// once, before any search, by either run.
TEST_F(InstallerChild, RefusesARegistryThatIsNotARegularFile) {
    const QString ai2021 = registry.folder("ai2021");
    registry.add("2021", "Adobe Illustrator 2021", "25.0", ai2021);
    const QString plan = writePlanFile(
        {entry(RegistrySandbox::linkPath(ai2021), extensions + "/tessaly-2021.aip", true)});
    // The registry file is replaced by a named pipe at the same path.
    ASSERT_TRUE(QFile::remove(registry.registryFile()));
    ASSERT_EQ(::mkfifo(QFile::encodeName(registry.registryFile()).constData(), 0600), 0);

    // Both the install run and the uninstall run must refuse the registry before searching, exit
    // with 2 and leave no link.
    for (const QString& option : {"--install-plugins=" + plan, QString("--uninstall-plugins")}) {
        SCOPED_TRACE(str(option));
        const TessalyRun run = tessaly.run({option});

        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_THAT(log(),
                    Contains(str("ERROR: Can't search for Illustrator installations: the "
                                 "registry file " +
                                 registry.registryFile() + " is refused: not a regular file")));
        EXPECT_THAT(log(), Not(Contains("INFORMATION: Search for Illustrator installations")));
    }
    EXPECT_FALSE(QFileInfo(RegistrySandbox::linkPath(ai2021)).isSymLink());
}

// The child draws nothing, and may run as the administrator: no process of its run loads an
// OpenGL driver, neither the child itself nor a probe's helper. The stand-in EGL library, first
// on the library path, notes every process that loads it.
TEST_F(InstallerChild, LoadsNoOpenGLDriver) {
    const QString ai2021 = registry.folder("ai2021");
    registry.add("2021", "Adobe Illustrator 2021", "25.0", ai2021);
    const QString loaded = registry.root() + "/egl-loaded";
    QProcessEnvironment& env = tessaly.environment();
    env.insert("LD_LIBRARY_PATH", QString(FAKE_EGL_DIR) + ":" + env.value("LD_LIBRARY_PATH"));
    env.insert("FAKE_EGL_LOADED", loaded);

    for (const QString& option :
         {"--install-plugins=" + writePlanFile({entry(RegistrySandbox::linkPath(ai2021),
                                                      extensions + "/tessaly-2021.aip", true)}),
          QString("--uninstall-plugins")}) {
        SCOPED_TRACE(str(option));
        const TessalyRun run = tessaly.run({option});

        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_FALSE(QFile::exists(loaded));
        EXPECT_THAT(log(), Contains("INFORMATION: GPUBlacklist: the installer child draws "
                                    "nothing, the OpenGL driver is not probed"));
        // No line may report an OpenGL driver's answer.
        for (const std::string& line : log()) {
            EXPECT_THAT(line, Not(HasSubstr("OpenGL specs"))) << "a probe answered";
        }
    }
}

// Three installations are listed: one with a link to the built module, one with a link to a
// missing file, and one with no link. A fourth, unlisted folder has a link to the module.
// Uninstalling removes only the listed link that leads to the module.
TEST_F(InstallerChild, UninstallingRemovesEveryLinkThatLeadsToAModule) {
    const QString linked = registry.folder("linked");
    const QString dangling = registry.folder("dangling");
    const QString bare = registry.folder("bare");
    const QString unlisted = registry.folder("unlisted");
    registry.add("a", "Adobe Illustrator 2021", "25.0", linked);
    registry.add("b", "Adobe Illustrator 2020", "24.0", dangling);
    registry.add("c", "Adobe Illustrator 2019", "23.0", bare);
    // The module's canonical path, so the links lead to the module file itself.
    const QString module = QFileInfo(QString(PLUGIN_MODULE)).canonicalFilePath();
    ASSERT_TRUE(QFile::link(module, RegistrySandbox::linkPath(linked)));
    ASSERT_TRUE(QFile::link(registry.root() + "/gone.aip", RegistrySandbox::linkPath(dangling)));
    ASSERT_TRUE(QFile::link(module, RegistrySandbox::linkPath(unlisted)));

    // The option's value is not used.
    const TessalyRun run = tessaly.run({"--uninstall-plugins=ignored"});

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_FALSE(QFileInfo(RegistrySandbox::linkPath(linked)).isSymLink());
    EXPECT_TRUE(QFileInfo(RegistrySandbox::linkPath(dangling)).isSymLink());
    EXPECT_TRUE(QFileInfo(RegistrySandbox::linkPath(unlisted)).isSymLink());
    const QString link = RegistrySandbox::linkPath(linked);
    // The plan the child builds holds one removal entry with an empty target, and only that link
    // is removed.
    EXPECT_THAT(
        log("INFORMATION: Installation plan:"),
        ElementsAre("INFORMATION: Installation plan:",
                    str("INFORMATION:  - symlink: " + link + " -> target: , install: false"),
                    "INFORMATION: Processing according to the plan",
                    str("INFORMATION: Removing " + link + "... OK"),
                    "INFORMATION: Installation done. Number of errors: 0"));
    // Unlike an install run, the uninstall run finds its links by searching the listed
    // installations.
    EXPECT_THAT(log(), Contains("INFORMATION: Search for Illustrator installations"));
}

}  // namespace
