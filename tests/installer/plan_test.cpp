// The installation plan: its file, and running it within what the scan lists.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDataStream>
#include <QMetaType>
#include <QVariantMap>

#include "case_name.h"
#include "illustrator_discovery.h"
#include "installation_plan.h"
#include "installer_fixture.h"

namespace {

using tessaly::test::LogCapture;
using tessaly::test::RegistrySandbox;
using tessaly::test::str;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Builds one plan record in the shape that writePlan and readPlan carry: a map with the keys
// symlink, target and enabled. The tests compare whole plans against these maps, so the key names
// must match what installationPlan produces.
QVariantMap entry(const QString& symlink, const QString& target, bool enabled) {
    return QVariantMap{{"symlink", symlink}, {"target", target}, {"enabled", enabled}};
}

// Serializes through writePlan into an in-memory buffer. EXPECT_TRUE is used instead of
// ASSERT_TRUE because gtest's fatal assertions only work in functions returning void. If the write
// fails, the test is marked failed and the bytes written so far are still returned.
QByteArray bytesOf(const QVariantList& plan) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(writePlan(buffer, plan));
    return buffer.data();
}

// Takes the bytes by value so that the QBuffer points at a copy that lives for the whole read.
// Every read in these tests goes through readPlan, so each damage case below exercises the
// reader's own rejection paths.
QVariantList planOf(QByteArray bytes) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return readPlan(buffer);
}

// The enabled flag is copied from `installed`. The target module is named after the major version:
// 25 gives tessaly-2021.aip and 16 gives tessaly-cs6.aip, both inside the Extensions folder.
// Entries keep the order of the installations passed in.
TEST(PlanFile, TheInstallersListBecomesOneEntryPerRecordAndReadsBackUnchanged) {
    IllustratorInstallation ticked;
    ticked.majorVersion = 25;
    ticked.pluginLinkPath = "/opt/ai2021/Plug-ins/tessaly.aip";
    ticked.installed = true;
    IllustratorInstallation unticked;
    unticked.majorVersion = 16;
    unticked.pluginLinkPath = "/opt/cs6/Plug-ins/tessaly.aip";

    // The Extensions folder sits beside the executable: from /opt/Tessaly/Tessaly the folder is
    // /opt/Tessaly, so the result is /opt/Tessaly/Extensions.
    const QString extensions = extensionsFolder("/opt/Tessaly/Tessaly");
    EXPECT_EQ(extensions, "/opt/Tessaly/Extensions");
    const QVariantList plan = installationPlan({ticked, unticked}, extensions);
    EXPECT_EQ(plan, (QVariantList{entry("/opt/ai2021/Plug-ins/tessaly.aip",
                                        "/opt/Tessaly/Extensions/tessaly-2021.aip", true),
                                  entry("/opt/cs6/Plug-ins/tessaly.aip",
                                        "/opt/Tessaly/Extensions/tessaly-cs6.aip", false)}));
    // The round trip must return an equal list. An empty list written and read back is an empty
    // plan, which is the same result the damaged files below must produce.
    EXPECT_EQ(planOf(bytesOf(plan)), plan);
    EXPECT_TRUE(planOf(bytesOf({})).isEmpty());

    // Exactly what Qt itself writes for the list.
    QByteArray streamed;
    // A plain QDataStream at its default version writing the same list must give identical bytes.
    // This pins the plan file to Qt's own QVariantList layout.
    QDataStream out(&streamed, QIODevice::WriteOnly);
    out << plan;
    EXPECT_EQ(bytesOf(plan), streamed);
}

// Every proper prefix of a valid two-entry file, from zero bytes up to one byte short, must read
// as empty. The reader never hands back the entries that arrived before the cut.
TEST(PlanFile, ACutFileReadsAsAnEmptyPlan) {
    const QByteArray whole =
        bytesOf({entry("/a/Plug-ins/tessaly.aip", "/m/tessaly-2021.aip", true),
                 entry("/b/Plug-ins/tessaly.aip", "/m/tessaly-cs6.aip", false)});
    // `size < whole.size()` keeps the complete file out of the loop, since that one reads back
    // whole.
    for (int size = 0; size < whole.size(); ++size) {
        EXPECT_TRUE(planOf(whole.left(size)).isEmpty()) << "cut at " << size;
    }
}

// `name` is printed by PrintTo and used by caseName to name the test instance. `write` lays down
// raw bytes in QDataStream's layout by hand, so each case can lie about a count or a type.
struct DamageCase {
    const char* name;
    std::function<void(QDataStream&)> write;
};
void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

// Has no state of its own; each test instance only receives its DamageCase.
class PlanFileDamage : public ::testing::TestWithParam<DamageCase> {};

// Each stream starts the way a real plan does but then claims too much or holds the wrong thing.
// The reader must return an empty plan without reserving room for any count it read.
TEST_P(PlanFileDamage, ReadsAsAnEmptyPlanWithoutTrustingAnyCount) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    GetParam().write(out);
    EXPECT_TRUE(planOf(bytes).isEmpty());
}

// Qt's reader turns a count into a signed size, so this is the largest it would reserve.
const quint32 kHuge = 0x7ffffff0u;

INSTANTIATE_TEST_SUITE_P(
    Table, PlanFileDamage,
    ::testing::Values(DamageCase{"HugeListCount", [](QDataStream& out) { out << kHuge; }},
                      DamageCase{"HugeMapCount",
                                 [](QDataStream& out) {
                                     // One list element whose variant header is the QVariantMap
                                     // type id followed by the null-flag byte 0. It then claims
                                     // kHuge map entries, and nothing follows.
                                     out << quint32(1) << quint32(QMetaType::QVariantMap)
                                         << quint8(0) << kHuge;
                                 }},
                      // Qt's own reader reserves room for the nested list's claimed count at once
                      // and fails to allocate it.
                      DamageCase{"NestedListWithAHugeCount",
                                 [](QDataStream& out) {
                                     // One map with a single key "symlink", whose value claims to
                                     // be a QVariantList of kHuge elements. The damage sits one
                                     // level deeper than the top-level count.
                                     out << quint32(1) << quint32(QMetaType::QVariantMap)
                                         << quint8(0) << quint32(1) << QString("symlink")
                                         << quint32(QMetaType::QVariantList) << quint8(0) << kHuge;
                                 }},
                      DamageCase{"TopLevelListInsteadOfMaps",
                                 [](QDataStream& out) {
                                     // The top-level list holds a list where a map is expected,
                                     // and that list's count is huge. Only maps are accepted as
                                     // entries.
                                     out << quint32(1) << quint32(QMetaType::QVariantList)
                                         << quint8(0) << kHuge;
                                 }},
                      DamageCase{"ValueOfAnotherType",
                                 [](QDataStream& out) {
                                     // This is well-formed Qt data, but "enabled" holds an int and
                                     // "target" is missing. The test expects the whole plan to be
                                     // rejected rather than coerced.
                                     out << QVariantList{QVariantMap{
                                         {"symlink", "/a/Plug-ins/tessaly.aip"}, {"enabled", 1}}};
                                 }},
                      DamageCase{"OddStringLength",
                                 [](QDataStream& out) {
                                     // QString's stream layout gives the byte length of UTF-16
                                     // data, so a length of 3 cannot be a whole number of
                                     // characters.
                                     out << quint32(1) << quint32(QMetaType::QVariantMap)
                                         << quint8(0) << quint32(1) << quint32(3);
                                     // writeRawData writes the bytes with no length prefix of its
                                     // own, unlike operator<< for a C string.
                                     out.writeRawData("abc", 3);
                                 }},
                      DamageCase{"Text",
                                 [](QDataStream& out) { out.writeRawData("not a plan\n", 11); }}),
    tessaly::test::caseName);

// Two installations from the registry stand-in and an Extensions folder with their modules.
class RunPlan : public ::testing::Test {
public:
    // Registers three installations but ships only two modules. 2022 has a Plug-ins folder but no
    // module, and the UnsupportedRelease case relies on that.
    void SetUp() override {
        ai2021 = registry.folder("ai2021");
        ai2020 = registry.folder("ai2020");
        registry.add("2021", "Adobe Illustrator 2021", "25.0", ai2021);
        registry.add("2020", "Adobe Illustrator 2020", "24.3", ai2020);
        registry.add("2022", "Adobe Illustrator 2022", "26.0", registry.folder("ai2022"));
        // The Extensions folder is made without a Plug-ins subfolder, because it holds modules,
        // not links.
        scope.extensions = registry.folder("app/Extensions", false);
        for (const char* module : {"tessaly-2021.aip", "tessaly-2020.aip"}) {
            touch(scope.extensions + "/" + module);
        }
        // Runs the real scan against the sandbox registry named in TESSALY_REGISTRY. runPlan
        // accepts only the links of what this scan lists, so all three installations must be
        // found.
        scope.installations = scanIllustratorInstallations();
        ASSERT_EQ(scope.installations.size(), 3);
        link2021 = RegistrySandbox::linkPath(ai2021);
        link2020 = RegistrySandbox::linkPath(ai2020);
        module2021 = scope.extensions + "/tessaly-2021.aip";
        module2020 = scope.extensions + "/tessaly-2020.aip";
    }

    // ASSERT_TRUE here ends only this helper on failure, not the calling test, because gtest's
    // fatal assertions return from the current function.
    static void touch(const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Returns an empty string for a path that is not a symlink. A before/after snapshot therefore
    // also shows whether a link turned into a plain file.
    static QString linkTarget(const QString& path) { return QFileInfo(path).symLinkTarget(); }
    // QFileInfo::exists follows links, so on its own it would report a dangling link as missing.
    // isSymLink catches that case.
    static bool entryExists(const QString& path) {
        return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
    }

    RegistrySandbox registry;
    PlanScope scope;
    QString ai2021, ai2020, link2021, link2020, module2021, module2020;
};

// ElementsAre demands exactly these lines in this order. The plan is listed in full before any
// operation, then each entry is processed, then the error count is printed.
TEST_F(RunPlan, CreatesATickedLinkAndLogsThePlanFirst) {
    LogCapture log;
    EXPECT_EQ(runPlan({entry(link2021, module2021, true)}, scope), 0);

    EXPECT_EQ(linkTarget(link2021), module2021);
    EXPECT_THAT(log.lines(),
                ElementsAre("Installation plan:",
                            str(" - symlink: " + link2021 + " -> target: " + module2021 +
                                ", install: true"),
                            "Processing according to the plan",
                            str("Installing " + link2021 + " -> " + module2021 + "... OK"),
                            "Installation done. Number of errors: 0"));
}

// One link points at the other release's module, and one dangles into a Tessaly/Extensions path.
// Both count as links to our modules, so each is removed and then recreated.
TEST_F(RunPlan, ReplacesALinkToAnyOfOurModules) {
    ASSERT_TRUE(QFile::link(module2020, link2021));  // a link to another module
    // A dangling link to where an earlier Tessaly kept its modules.
    ASSERT_TRUE(QFile::link(ai2021 + "/Tessaly/Extensions/tessaly-2020.aip", link2020));

    LogCapture log;
    EXPECT_EQ(
        runPlan({entry(link2021, module2021, true), entry(link2020, module2020, true)}, scope), 0);

    EXPECT_EQ(linkTarget(link2021), module2021);
    EXPECT_EQ(linkTarget(link2020), module2020);
    for (const QString& link : {link2021, link2020}) {
        EXPECT_THAT(log.lines(), Contains(str("Symlink " + link +
                                              " already exists. Trying to remove it first")));
    }
    // log.lines() re-parses the captured text on every call, so one copy is taken to get begin and
    // end iterators from the same vector.
    const std::vector<std::string> lines = log.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), " - removed successfully"), 2);
}

// An unticked entry whose link exists is removed, even when that link dangles. An unticked entry
// whose link is absent is skipped and not counted as an error.
TEST_F(RunPlan, RemovesAnUntickedLinkAndSkipsAMissingOne) {
    // Dangling, left by a Tessaly that moved: still ours to remove.
    ASSERT_TRUE(QFile::link(ai2021 + "/Tessaly/Extensions/tessaly-2021.aip", link2021));

    LogCapture log;
    EXPECT_EQ(
        runPlan({entry(link2021, module2021, false), entry(link2020, module2020, false)}, scope),
        0);

    EXPECT_FALSE(entryExists(link2021));
    EXPECT_FALSE(entryExists(link2020));
    EXPECT_THAT(log.lines(), Contains(str("Removing " + link2021 + "... OK")));
    EXPECT_THAT(log.lines(), Contains(str("Skipping " + link2020 + " as it does not exist")));
    EXPECT_THAT(log.lines(), Contains("Installation done. Number of errors: 0"));
}

// With a folder in the link's place, the ticked entry fails at removal and is never installed, and
// the unticked entry fails at removal. That makes two errors, yet runPlan returns 1, not the
// count.
TEST_F(RunPlan, AnEntryThatCannotBeRemovedFailsAloneAndTheRestStillRuns) {
    // A folder in the link's place can be removed by nobody, however privileged.
    ASSERT_TRUE(QDir().mkpath(link2021 + "/inside"));
    // The "inside" subfolder makes each folder non-empty, so a plain directory removal cannot take
    // it either.
    ASSERT_TRUE(QDir().mkpath(link2020 + "/inside"));

    LogCapture log;
    EXPECT_EQ(
        runPlan({entry(link2021, module2021, true), entry(link2020, module2020, false)}, scope), 1);
    EXPECT_THAT(log.lines(), Contains("ERROR:  - FAILED, skipping this Illustrator"));
    EXPECT_THAT(log.text(), Not(HasSubstr(str("Installing " + link2021))));
    EXPECT_THAT(log.lines(), Contains(str("ERROR: Removing " + link2020 + "... FAILED")));
    EXPECT_THAT(log.lines(), Contains("Installation done. Number of errors: 2"));
    // The folder is still there, so nothing was deleted recursively.
    EXPECT_TRUE(QFileInfo(link2021).isDir());
}

// Neither a regular file nor a link to a folder is a link to one of our modules. Each is left in
// place, and each adds one error.
TEST_F(RunPlan, OnlyALinkToOneOfOurModulesIsEverRemoved) {
    // A file of the editor's own and a link someone else made, each in the plug-in's place.
    QFile own(link2021);
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write("not ours");
    own.close();
    ASSERT_TRUE(QFile::link(ai2021 + "/Plug-ins", link2020));

    LogCapture log;
    EXPECT_EQ(
        runPlan({entry(link2021, module2021, true), entry(link2020, module2020, false)}, scope), 1);

    // The editor's file was not replaced by a link.
    EXPECT_FALSE(QFileInfo(link2021).isSymLink());
    EXPECT_EQ(linkTarget(link2020), ai2021 + "/Plug-ins");
    EXPECT_THAT(log.lines(),
                Contains("ERROR:  - not a link to a Tessaly plug-in module, left alone"));
    EXPECT_THAT(log.lines(), Contains(str("ERROR: Removing " + link2020 + "... FAILED")));
    EXPECT_THAT(log.lines(), Contains("Installation done. Number of errors: 2"));
}

// The ticked entry's module is gone. The entry is refused before anything is done to the existing
// link, so that link keeps its old target.
TEST_F(RunPlan, ALinkToAModuleThatIsNotThereIsAnError) {
    ASSERT_TRUE(QFile::remove(module2020));
    ASSERT_TRUE(QFile::link(module2021, link2020));  // a working link stays as it is

    LogCapture log;
    EXPECT_EQ(runPlan({entry(link2020, module2020, true)}, scope), 1);

    EXPECT_EQ(linkTarget(link2020), module2021);
    EXPECT_THAT(log.lines(), Contains(str("ERROR: Refusing " + link2020 + " -> " + module2020 +
                                          ": the plug-in module is not there")));
}

// With the Plug-ins folder gone, creating the 2020 link fails. The 2021 entry after it still
// installs: one error, return code 1.
TEST_F(RunPlan, ALinkThatCannotBeCreatedIsCounted) {
    // The Plug-ins folder went away after the scan.
    ASSERT_TRUE(QDir(ai2020 + "/Plug-ins").removeRecursively());

    LogCapture log;
    EXPECT_EQ(
        runPlan({entry(link2020, module2020, true), entry(link2021, module2021, true)}, scope), 1);
    EXPECT_THAT(log.lines(), Contains(str("ERROR: Installing " + link2020 + " -> " + module2020 +
                                          "... FAILED")));
    EXPECT_EQ(linkTarget(link2021), module2021);
    EXPECT_THAT(log.lines(), Contains("Installation done. Number of errors: 1"));
}

// Redundant "." and "//" in the link path and ".." in the target still match the listed link and
// module. The link is made at the listed path, pointing to the plain module path.
TEST_F(RunPlan, AnyLinkPathSpellingOfAListedInstallationIsItsLink) {
    const QString spelled = ai2021 + "/./Plug-ins//tessaly.aip";
    LogCapture log;
    EXPECT_EQ(runPlan({entry(spelled, scope.extensions + "/../Extensions/tessaly-2021.aip", true)},
                      scope),
              0);
    EXPECT_EQ(linkTarget(link2021), module2021);
}

// `entry` takes the fixture because the sandbox folders exist only after SetUp. `reason` is the
// suffix the refusal line must contain.
struct RefusalCase {
    const char* name;
    // symlink and target, given the fixture's folders
    std::function<QVariant(const RunPlan&)> entry;
    const char* reason;
};
void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

// Combines RunPlan's SetUp with the table's parameters.
class PlanRefusal : public RunPlan, public ::testing::WithParamInterface<RefusalCase> {};

// Snapshots existence and link target of the victim and both listed links. After a single refused
// entry, the test expects no change, return code 1 and an error count of 1.
TEST_P(PlanRefusal, NothingOutsideTheListedLinksIsTouched) {
    // Something of the user's that a forged plan might aim at, and a listed link that a
    // refused entry must leave alone.
    const QString victim = registry.folder("victim/Plug-ins", false) + "/tessaly.aip";
    // The victim is a plain file at a path shaped like a plug-in link, but in a folder the scan
    // does not list.
    touch(victim);
    // link2021 points at the other module, so a refused entry that still acted on it would show up
    // as a changed target.
    ASSERT_TRUE(QFile::link(module2020, link2021));
    QStringList before;
    // Each snapshot line pairs the existence flag with the link target, so the before and after
    // lists compare as plain strings.
    for (const QString& path : {victim, link2021, link2020}) {
        before.append(QString("%1 %2").arg(entryExists(path)).arg(linkTarget(path)));
    }

    LogCapture log;
    // Runs a plan holding only this case's entry.
    EXPECT_EQ(runPlan({GetParam().entry(*this)}, scope), 1);

    QStringList after;
    for (const QString& path : {victim, link2021, link2020}) {
        after.append(QString("%1 %2").arg(entryExists(path)).arg(linkTarget(path)));
    }
    // The refusal reason tells the two groups apart. Either the link is not one of the listed
    // installations' links, or the target is not the module belonging to that installation.
    EXPECT_EQ(after, before);
    EXPECT_THAT(log.text(), HasSubstr(str("ERROR: Refusing ")));
    EXPECT_THAT(log.text(), HasSubstr(GetParam().reason));
    EXPECT_THAT(log.lines(), Contains("Installation done. Number of errors: 1"));
}

const char* const kNotListed = ": not the plug-in link of a listed Illustrator installation";
const char* const kNotTheModule = ": not the plug-in module for that Illustrator";

INSTANTIATE_TEST_SUITE_P(
    Table, PlanRefusal,
    ::testing::Values(
        RefusalCase{"UnlistedFolder",
                    [](const RunPlan& f) {
                        // A module-shaped link in an unlisted folder, pointing at a real module.
                        return entry(f.registry.root() + "/victim/Plug-ins/tessaly.aip",
                                     f.module2021, true);
                    },
                    kNotListed},
        RefusalCase{"UnlistedRemoval",
                    [](const RunPlan& f) {
                        // Removal is refused too. The listing check applies even when nothing
                        // would be created.
                        return entry(f.registry.root() + "/victim/Plug-ins/tessaly.aip", "", false);
                    },
                    kNotListed},
        RefusalCase{"AnotherFileOfAListedFolder",
                    [](const RunPlan& f) {
                        // A different file name inside a listed Plug-ins folder is not that
                        // installation's link.
                        return entry(f.ai2021 + "/Plug-ins/other.aip", f.module2021, true);
                    },
                    kNotListed},
        RefusalCase{"TheListedFolderItself",
                    [](const RunPlan& f) { return entry(f.ai2021 + "/Plug-ins", "", false); },
                    kNotListed},
        RefusalCase{"RelativePath",
                    [](const RunPlan& f) {
                        // A relative path is refused, even though under the sandbox it would name
                        // a listed link.
                        return entry("ai2021/Plug-ins/tessaly.aip", f.module2021, true);
                    },
                    kNotListed},
        RefusalCase{"NotAMap", [](const RunPlan&) { return QVariant("/etc/passwd"); }, kNotListed},
        RefusalCase{"ForeignTarget",
                    [](const RunPlan& f) { return entry(f.link2021, "/bin/sh", true); },
                    kNotTheModule},
        RefusalCase{"AnotherReleasesModule",
                    [](const RunPlan& f) { return entry(f.link2021, f.module2020, true); },
                    kNotTheModule},
        RefusalCase{"ModuleNameOutsideExtensions",
                    [](const RunPlan& f) {
                        // The right module file name, but outside scope.extensions.
                        return entry(f.link2021, f.registry.root() + "/tessaly-2021.aip", true);
                    },
                    kNotTheModule},
        RefusalCase{"UnsupportedRelease",
                    [](const RunPlan& f) {
                        // 2022 is listed by the scan, but this target with an empty release part
                        // is not accepted as its module.
                        return entry(f.registry.root() + "/ai2022/Plug-ins/tessaly.aip",
                                     f.scope.extensions + "/tessaly-.aip", true);
                    },
                    kNotTheModule}),
    tessaly::test::caseName);

}  // namespace
