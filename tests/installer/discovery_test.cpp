// Finding Illustrator installations in the registry stand-in and on disk.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "case_name.h"
#include "illustrator_discovery.h"
#include "installer_fixture.h"
#include "plugins_installer.h"

namespace {

using tessaly::test::LogCapture;
using tessaly::test::RegistrySandbox;
using tessaly::test::str;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Gives one "name (major)" string per record, so tests can check order and version in a single
// ElementsAre.
QStringList namesOf(const QVector<IllustratorInstallation>& found) {
    QStringList names;
    for (const IllustratorInstallation& installation : found) {
        names.append(QString("%1 (%2)").arg(installation.name).arg(installation.majorVersion));
    }
    return names;
}

// The log lines are matched whole and in order: the header, the registry key where the entry was
// found, the parsed name, version and folder, then the trailer.
TEST(Discovery, AnEntryWithItsPlugInsFolderBecomesARecordAndTheScanLogsEachStep) {
    RegistrySandbox registry;
    const QString location = registry.folder("Adobe Illustrator 2021");
    registry.add("{2021}", "Adobe Illustrator 2021", "25.0.1", location);

    LogCapture log;
    const QVector<IllustratorInstallation> found = scanIllustratorInstallations();

    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].name, "Adobe Illustrator 2021");
    EXPECT_EQ(found[0].majorVersion, 25);
    EXPECT_EQ(found[0].installLocation, location);
    EXPECT_EQ(found[0].pluginLinkPath, location + "/Plug-ins/tessaly.aip");
    // Nothing exists at the link path yet, so the record is found but not installed.
    EXPECT_FALSE(found[0].installed);
    EXPECT_THAT(log.lines(),
                ElementsAre("Search for Illustrator installations",
                            " - found 'Adobe Illustrator 2021' at "
                            "'HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\"
                            "Uninstall\\{2021}'",
                            str(" - found 'Adobe Illustrator 2021', major version = 25, "
                                "installed at '" +
                                location + "'"),
                            "Search for Illustrators done"));
}

TEST(Discovery, AHandWrittenStandInFileReadsLikeTheRegistry) {
    RegistrySandbox registry;
    const QString location = registry.folder("easel");
    QFile file(registry.registryFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(("[HKEY_LOCAL_MACHINE]\n"
                "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Easel\\DisplayName="
                "Adobe Illustrator 2021 (Easel)\n"
                "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Easel\\DisplayVersion="
                "25.2\n"
                "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Easel\\InstallLocation=" +
                location + "\n")
                   .toUtf8());
    file.close();

    const QVector<IllustratorInstallation> found = scanIllustratorInstallations();
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].name, "Adobe Illustrator 2021 (Easel)");
    EXPECT_EQ(found[0].majorVersion, 25);
    EXPECT_EQ(found[0].installLocation, location);
}

// Calling registerEasel twice must leave one entry. The entry's name follows the major version: 25
// gives 2021 and 24 gives 2020.
TEST(Discovery, EaselRegistersItselfAsIllustrator2021) {
    RegistrySandbox registry;
    const QString easel = registry.folder("dist/easel");
    ASSERT_TRUE(registerEasel(easel));
    ASSERT_TRUE(registerEasel(easel));  // again at the next start: still one entry

    PluginsInstaller installer;
    installer.findIllustrators();
    ASSERT_EQ(installer.installations().size(), 1);
    EXPECT_EQ(installer.installations()[0].name, "Adobe Illustrator 2021 (Easel)");
    EXPECT_EQ(installer.installations()[0].majorVersion, 25);
    EXPECT_EQ(installer.installations()[0].installLocation, easel);

    // Registering again with another major replaces the entry rather than adding a second one.
    ASSERT_TRUE(registerEasel(easel, 24));
    installer.findIllustrators();
    ASSERT_EQ(installer.installations().size(), 1);
    EXPECT_EQ(installer.installations()[0].name, "Adobe Illustrator 2020 (Easel)");
    EXPECT_EQ(installer.installations()[0].majorVersion, 24);
}

// The installed flag follows the link path. A dangling link counts as not installed, a link to an
// existing file counts, and so does a plain file copied there.
TEST(Discovery, TheInstalledFlagFollowsTheLink) {
    RegistrySandbox registry;
    const QString location = registry.folder("Illustrator");
    registry.add("ai", "Adobe Illustrator 2021", "25.0", location);
    const QString link = RegistrySandbox::linkPath(location);
    const QString module = registry.root() + "/tessaly-2021.aip";

    ASSERT_TRUE(QFile::link(module, link));  // the module is not there yet: a dangling link
    EXPECT_FALSE(scanIllustratorInstallations().value(0).installed);

    QFile moduleFile(module);
    ASSERT_TRUE(moduleFile.open(QIODevice::WriteOnly));
    moduleFile.close();
    EXPECT_TRUE(scanIllustratorInstallations().value(0).installed);

    // The link is swapped for an ordinary copy of the module.
    ASSERT_TRUE(QFile::remove(link));
    ASSERT_TRUE(QFile::copy(module, link));  // a plain file counts too
    EXPECT_TRUE(scanIllustratorInstallations().value(0).installed);
}

// A lowercase name, a name without "Adobe", a non-Illustrator product and an empty name are all
// dropped. None of them leaves any log line between the header and the trailer.
TEST(Discovery, NamesAreMatchedCaseSensitivelyAndSkippedSilently) {
    RegistrySandbox registry;
    const QString location = registry.folder("ai");
    registry.add("lower", "adobe illustrator 2021", "25.0", location);
    registry.add("noAdobe", "Illustrator 2021", "25.0", location);
    registry.add("noIllustrator", "Adobe Photoshop 2021", "22.0", location);
    registry.add("nameless", "", "25.0", location);

    LogCapture log;
    EXPECT_TRUE(scanIllustratorInstallations().isEmpty());
    EXPECT_THAT(log.lines(), ElementsAre("Search for Illustrator installations",
                                         "Search for Illustrators done"));
}

// One row of the version table. An empty warning means the version is accepted, and majorVersion
// is only checked in that case.
struct VersionCase {
    const char* name;
    const char* version;
    const char* warning;  // empty: accepted
    int majorVersion;
};
// Lets gtest print a failing row by its name.
void PrintTo(const VersionCase& c, std::ostream* os) {
    *os << c.name;
}

class DiscoveryVersion : public ::testing::TestWithParam<VersionCase> {};

TEST_P(DiscoveryVersion, TheMajorVersionIsTheFirstNumber) {
    const VersionCase& c = GetParam();
    RegistrySandbox registry;
    registry.add("ai", "Adobe Illustrator", c.version, registry.folder("ai"));

    LogCapture log;
    const QVector<IllustratorInstallation> found = scanIllustratorInstallations();
    // An empty warning string means the entry must be accepted.
    if (*c.warning == '\0') {
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found[0].majorVersion, c.majorVersion);
        EXPECT_THAT(log.text(), Not(HasSubstr("WARNING")));
    } else {
        EXPECT_TRUE(found.isEmpty());
        // Index 2 is the line after the header and the "found ... at" line.
        ASSERT_GE(log.lines().size(), 3u);
        EXPECT_EQ(log.lines()[2], c.warning);
    }
}

// Only the first dot-separated part counts, so "23..1" gives 23. A leading letter, a leading dot,
// an empty version or a major of 0 is refused with a warning.
INSTANTIATE_TEST_SUITE_P(
    Table, DiscoveryVersion,
    ::testing::Values(
        VersionCase{"Full", "25.0.1", "", 25}, VersionCase{"MajorOnly", "24", "", 24},
        VersionCase{"EmptyParts", "23..1", "", 23},
        VersionCase{"Empty", "", "WARNING:  - DisplayVersion entry is empty, skipping", 0},
        VersionCase{"Letter", "v25.0", "WARNING:  - Incorrect DisplayVersion = 'v25.0', skipping",
                    0},
        VersionCase{"Zero", "0.9", "WARNING:  - Incorrect DisplayVersion = '0.9', skipping", 0},
        VersionCase{"LeadingDot", ".25", "WARNING:  - Incorrect DisplayVersion = '.25', skipping",
                    0}),
    tessaly::test::caseName);

// If the listed location has no plugins folder, the folder named after the entry below it is tried
// next. Here "outer" lacks one, as the expected warning shows, and the inner folder is taken. The
// 2019 entry's location does not exist, so both tries fail and it is skipped with two warnings.
TEST(Discovery, AFolderNamedLikeTheEntryBelowTheLocationIsTriedNext) {
    RegistrySandbox registry;
    const QString outer = registry.folder("Adobe", false);
    const QString inner = registry.folder("Adobe/Adobe Illustrator 2020");
    registry.add("ai", "Adobe Illustrator 2020", "24.1", outer);
    registry.add("gone", "Adobe Illustrator 2019", "23.0", registry.root() + "/nowhere");

    LogCapture log;
    const QVector<IllustratorInstallation> found = scanIllustratorInstallations();

    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].installLocation, inner);
    EXPECT_EQ(found[0].pluginLinkPath, inner + "/Plug-ins/tessaly.aip");
    const QString nowhere = registry.root() + "/nowhere";
    EXPECT_THAT(
        log.lines(),
        ElementsAre(
            HasSubstr("Search for"), HasSubstr("found 'Adobe Illustrator 2020' at"),
            str("WARNING:  - tried installLocation = '" + outer + "', plugins folder not found"),
            str(" - found 'Adobe Illustrator 2020', major version = 24, "
                "installed at '" +
                inner + "'"),
            HasSubstr("found 'Adobe Illustrator 2019' at"),
            str("WARNING:  - tried installLocation = '" + nowhere + "', plugins folder not found"),
            str("WARNING:  - tried another installLocation = '" + nowhere +
                "/Adobe Illustrator 2019', plugins folder not found too. "
                "skipping"),
            "Search for Illustrators done"));
}

// The "(x86)" check comes after the version is parsed, so the version line is still logged before
// the skip.
TEST(Discovery, A32BitFolderIsFoundAndThenSkipped) {
    RegistrySandbox registry;
    const QString location = registry.folder("Program Files (x86)/Adobe Illustrator 2021");
    registry.add("ai", "Adobe Illustrator 2021", "25.0", location);

    LogCapture log;
    EXPECT_TRUE(scanIllustratorInstallations().isEmpty());
    EXPECT_THAT(log.lines(),
                ElementsAre(HasSubstr("Search for"), HasSubstr("found 'Adobe Illustrator 2021' at"),
                            HasSubstr("major version = 25, installed at"),
                            "WARNING:  - path contains '(x86)' and is most likely a 32-bit "
                            "version, skipping",
                            "Search for Illustrators done"));
}

// The 32-bit root's entries come before the 64-bit root's. Three entries sharing one location stay
// three records.
TEST(Discovery, BothRootsAreReadInOrderAndNothingIsMerged) {
    RegistrySandbox registry;
    const QString location = registry.folder("ai");
    registry.add("b", "Adobe Illustrator 64", "24.0", location);
    registry.add("a", "Adobe Illustrator 32", "23.0", location, kUninstallRoot32);
    registry.add("c", "Adobe Illustrator 32 again", "25.0", location, kUninstallRoot32);

    EXPECT_THAT(namesOf(scanIllustratorInstallations()),
                ElementsAre("Adobe Illustrator 32 (23)", "Adobe Illustrator 32 again (25)",
                            "Adobe Illustrator 64 (24)"));
}

// setProgramFilesFolder points the default search at the sandbox. The two old-release folders are
// found without any registry entry. CC is listed first because the installer orders newest first.
TEST(Discovery, TheDefaultFoldersOfOldReleasesAreTriedWhenTheRegistryListsNeither) {
    RegistrySandbox registry;
    ASSERT_TRUE(setProgramFilesFolder(registry.root() + "/Program Files"));
    registry.folder("Program Files/Adobe/Adobe Illustrator CS6 (64 Bit)");
    registry.folder("Program Files/Adobe/Adobe Illustrator CC (64 Bit)");

    PluginsInstaller installer;
    installer.findIllustrators();
    EXPECT_THAT(namesOf(installer.installations()),
                ElementsAre("Illustrator CC (17)", "Illustrator CS6 (16)"));
    // Index 1 is CS6 after that ordering, and its path is the default folder itself.
    EXPECT_EQ(installer.illustrators().value(1).toMap().value("path").toString(),
              registry.root() + "/Program Files/Adobe/Adobe Illustrator CS6 (64 Bit)");
}

// The registered CS6 keeps its default folder out of the log entirely. CC is unregistered and its
// folder is missing, so it is tried under both folder names and skipped.
TEST(Discovery, ARegisteredOldReleaseKeepsItsDefaultFolderFromBeingTried) {
    RegistrySandbox registry;
    ASSERT_TRUE(setProgramFilesFolder(registry.root() + "/Program Files"));
    registry.folder("Program Files/Adobe/Adobe Illustrator CS6 (64 Bit)");
    registry.add("cs6", "Adobe Illustrator CS6", "16.0.0", registry.folder("elsewhere"));

    LogCapture log;
    EXPECT_THAT(namesOf(scanIllustratorInstallations()), ElementsAre("Adobe Illustrator CS6 (16)"));
    EXPECT_THAT(log.text(), Not(HasSubstr("CS6 (64 Bit)")));
    // The CC folder is not there: tried under both names and skipped.
    EXPECT_THAT(log.text(), HasSubstr("Adobe Illustrator CC (64 Bit)/Illustrator CC', plugins "
                                      "folder not found too. skipping"));
}

// Of these six majors the installer drops 15 and 26 and lists the rest newest first. It emits
// illustratorsChanged once per findIllustrators.
TEST(PluginsInstallerList, KeepsSupportedReleasesNewestFirstAndAnnouncesTheList) {
    RegistrySandbox registry;
    const QString location = registry.folder("ai");
    for (const char* version : {"15.0", "23.0", "26.0", "25.0", "16.0", "24.0"}) {
        const QString major = QString(version).section('.', 0, 0);
        registry.add(major, "Adobe Illustrator " + major, version, location);
    }

    LogCapture log;
    // The scan keeps all six; the release filter lives in PluginsInstaller.
    EXPECT_EQ(scanIllustratorInstallations().size(), 6);  // the scan itself keeps everything

    PluginsInstaller installer;
    QSignalSpy changed(&installer, &PluginsInstaller::illustratorsChanged);
    installer.findIllustrators();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_THAT(namesOf(installer.installations()),
                ElementsAre("Adobe Illustrator 25 (25)", "Adobe Illustrator 24 (24)",
                            "Adobe Illustrator 23 (23)", "Adobe Illustrator 16 (16)"));

    const QVariantMap first = installer.illustrators().value(0).toMap();
    // QVariantMap is a QMap, so its keys come back in alphabetical order.
    EXPECT_EQ(first.keys(), (QStringList{"installed", "name", "path", "unavailable"}));
    EXPECT_EQ(first.value("name").toString(), "Adobe Illustrator 25");
    EXPECT_EQ(first.value("path").toString(), location);
    EXPECT_EQ(first.value("installed").toBool(), false);
}

TEST(PluginsInstallerList, ToggleChangesOneTickSilentlyAndTheNextScanReadsTheDiskAgain) {
    RegistrySandbox registry;
    registry.add("a", "Adobe Illustrator 2021", "25.0", registry.folder("a"));
    registry.add("b", "Adobe Illustrator 2020", "24.0", registry.folder("b"));
    // The real program's Extensions folder holds the 2021 module only.
    PluginsInstaller installer(QFileInfo(QString(TESSALY_EXECUTABLE)).canonicalFilePath());
    installer.findIllustrators();
    QSignalSpy changed(&installer, &PluginsInstaller::illustratorsChanged);

    // Indices before the start, one past the end and far past it are all ignored.
    for (int outside : {-1, 2, 1000}) {
        installer.toggle(outside, true);
    }
    installer.toggle(0, true);
    installer.toggle(1, true);  // no module for 2020: stays as it is
    EXPECT_TRUE(installer.illustrators().value(0).toMap().value("installed").toBool());
    EXPECT_FALSE(installer.illustrators().value(1).toMap().value("installed").toBool());
    // Toggling changes only the listed tick, with no illustratorsChanged signal.
    EXPECT_EQ(changed.count(), 0);

    installer.findIllustrators();
    // A new scan reads the link state from disk, which overrides the earlier tick.
    EXPECT_FALSE(installer.illustrators().value(0).toMap().value("installed").toBool());
}

TEST(PluginsInstallerList, AMissingOrDamagedRegistryListsNothing) {
    RegistrySandbox registry;
    PluginsInstaller installer;
    installer.findIllustrators();
    EXPECT_TRUE(installer.illustrators().isEmpty());

    QFile file(registry.registryFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // An unclosed section, control bytes as a key, invalid UTF-8 as a value, and stray brackets.
    file.write("[HKEY_LOCAL_MACHINE\n\x01\x02=\xff\xfe\n[[[");
    file.close();
    installer.findIllustrators();
    EXPECT_TRUE(installer.illustrators().isEmpty());
}

}  // namespace
