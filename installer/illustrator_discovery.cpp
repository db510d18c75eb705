/*
 * Collects Illustrator installations from the two uninstall registry roots, then probes the
 * default Program Files folders of major versions 16 and 17 when the registry yielded neither;
 * supportedInstallations later filters and orders that list. Every candidate, from the registry or
 * a default folder, goes through checkInstallation, the only place that appends, so an entry is
 * kept only when a Plug-ins folder exists at its location or one level below under the display
 * name, and its path holds no "(x86)".
 */
#include "illustrator_discovery.h"

#include <algorithm>
#include <memory>

#include <QDir>
#include <QFileInfo>

#include "logger.h"
#include "registry.h"

namespace {

using toolbox::log_level;
using toolbox::logstream;

QString withSeparator(const QString& folder, const QString& name) {
    return folder + QDir::separator() + name;
}

// `location` is taken by value so it can be rewritten. Example: location "C:\Adobe" and name
// "Adobe Illustrator CC" try "C:\Adobe\Plug-ins" first, then "C:\Adobe\Adobe Illustrator
// CC\Plug-ins".
void checkInstallation(QString location, const QString& name, int majorVersion,
                       QVector<IllustratorInstallation>& found) {
    if (!QFileInfo::exists(withSeparator(location, "Plug-ins"))) {
        logstream(log_level::warning)
            << " - tried installLocation = '" << location << "', plugins folder not found";
        // Some installers leave the location one folder above the program's own folder.
        location = withSeparator(location, name);
        if (!QFileInfo::exists(withSeparator(location, "Plug-ins"))) {
            logstream(log_level::warning) << " - tried another installLocation = '" << location
                                          << "', plugins folder not found too. skipping";
            return;
        }
    }
    logstream(log_level::information)
        << " - found '" << name << "', major version = " << majorVersion << ", installed at '"
        << location << "'";
    // This test runs after the folder checks, so a 32-bit location is logged as found before it is
    // skipped.
    if (location.contains("(x86)")) {
        logstream(log_level::warning)
            << " - path contains '(x86)' and is most likely a 32-bit version, skipping";
        return;
    }
    IllustratorInstallation installation;
    installation.name = name;
    installation.majorVersion = majorVersion;
    installation.installLocation = location;
    installation.pluginLinkPath = QDir::toNativeSeparators(location + "/Plug-ins/tessaly.aip");
    // QFileInfo::exists follows a link, so a link whose target is gone reads as not installed.
    installation.installed = QFileInfo::exists(installation.pluginLinkPath);
    found.append(installation);
}

void scanUninstallRoot(const QString& root, QVector<IllustratorInstallation>& found) {
    const std::unique_ptr<RegistryKey> rootKey = openRegistryKey(root);
    for (const QString& subkey : rootKey->childGroups()) {
        const QString name = rootKey->value(subkey + "/DisplayName").toString();
        // Both words must appear, matched case-sensitively; "Adobe Illustrator CS6" passes, "adobe
        // illustrator" does not.
        if (!name.contains("Adobe") || !name.contains("Illustrator")) {
            continue;
        }
        logstream(log_level::information)
            << " - found '" << name << "' at '" << root << "\\" << subkey << "'";

        const std::unique_ptr<RegistryKey> key = openRegistryKey(root + "\\" + subkey);
        const QString version = key->value("DisplayVersion").toString();
        if (version.isEmpty()) {
            logstream(log_level::warning) << " - DisplayVersion entry is empty, skipping";
            continue;
        }
        // Only the text before the first dot counts. "17.1.0" gives 17, while "abc" or "0.5" give
        // 0 and are skipped below.
        const int majorVersion = version.split('.').first().toInt(nullptr, 10);
        if (majorVersion == 0) {
            logstream(log_level::warning)
                << " - Incorrect DisplayVersion = '" << version << "', skipping";
            continue;
        }
        // An empty InstallLocation still reaches checkInstallation, which then looks for
        // "Plug-ins" relative to the separator alone.
        checkInstallation(key->value("InstallLocation").toString(), name, majorVersion, found);
    }
}

bool hasMajorVersion(const QVector<IllustratorInstallation>& found, int majorVersion) {
    return std::any_of(found.begin(), found.end(), [&](const IllustratorInstallation& i) {
        return i.majorVersion == majorVersion;
    });
}

}  // namespace

QVector<IllustratorInstallation> scanIllustratorInstallations() {
    logstream(log_level::information) << "Search for Illustrator installations";
    QVector<IllustratorInstallation> found;
    scanUninstallRoot(kUninstallRoot32, found);
    scanUninstallRoot(kUninstallRoot64, found);

    // Both releases are looked for only when the registry listed neither, judged before
    // either default is added.
    const bool hasCs6 = hasMajorVersion(found, 16);
    const bool hasCc = hasMajorVersion(found, 17);
    const QString programs = programFilesFolder();
    // With no Program Files folder, neither default is tried, whatever the registry found.
    if (!programs.isEmpty()) {
        const QString adobe = withSeparator(programs, "Adobe");
        if (!hasCs6) {
            checkInstallation(withSeparator(adobe, "Adobe Illustrator CS6 (64 Bit)"),
                              "Illustrator CS6", 16, found);
        }
        if (!hasCc) {
            checkInstallation(withSeparator(adobe, "Adobe Illustrator CC (64 Bit)"),
                              "Illustrator CC", 17, found);
        }
    }
    logstream(log_level::information) << "Search for Illustrators done";
    return found;
}

QVector<IllustratorInstallation> supportedInstallations(QVector<IllustratorInstallation> found) {
    // `found` is a copy, so the caller's scan result is untouched.
    found.erase(std::remove_if(found.begin(), found.end(),
                               [](const IllustratorInstallation& i) {
                                   // The kept range 16–25 is the range releaseName maps, so every
                                   // survivor has a module name.
                                   return i.majorVersion < 16 || i.majorVersion > 25;
                               }),
                found.end());
    // The stable sort leaves equal versions in scan order, so an installation listed under both
    // roots keeps both entries, next to each other.
    std::stable_sort(found.begin(), found.end(),
                     [](const IllustratorInstallation& a, const IllustratorInstallation& b) {
                         return a.majorVersion > b.majorVersion;
                     });
    return found;
}
