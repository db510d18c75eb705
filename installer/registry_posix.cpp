#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "illustrator_installation.h"
#include "registry.h"
#include "registry_stand_in.h"

const char* const kUninstallRoot32 =
    "HKEY_LOCAL_MACHINE\\Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const char* const kUninstallRoot64 =
    "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

namespace {

const char* const kCurrentVersion =
    "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion";

QString groupOf(const QString& keyPath) {
    return QString(keyPath).replace('\\', '/');
}

// The configuration folder of the user the program acts for. pkexec clears the environment
// and runs us as root, naming the user who asked in PKEXEC_UID; that user's registry is meant.
QString configurationFolder() {
    const char* askedBy = std::getenv("PKEXEC_UID");
    if (askedBy != nullptr && geteuid() == 0) {
        char* end = nullptr;
        const unsigned long uid = std::strtoul(askedBy, &end, 10);
        if (end != askedBy && *end == '\0') {
            std::vector<char> buffer(16384);
            passwd entry{};
            passwd* found = nullptr;
            if (getpwuid_r(static_cast<uid_t>(uid), &entry, buffer.data(), buffer.size(), &found) ==
                    0 &&
                found != nullptr && found->pw_dir != nullptr) {
                return QString::fromLocal8Bit(found->pw_dir) + "/.config";
            }
        }
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

std::unique_ptr<QSettings> openForWriting() {
    const QString file = registryStandInFile();
    QDir().mkpath(QFileInfo(file).absolutePath());
    return std::make_unique<QSettings>(file, QSettings::IniFormat);
}

bool written(QSettings& settings) {
    settings.sync();
    return settings.status() == QSettings::NoError;
}

}  // namespace

std::unique_ptr<QSettings> openRegistryKey(const QString& keyPath) {
    auto key = std::make_unique<QSettings>(registryStandInFile(), QSettings::IniFormat);
    key->beginGroup(groupOf(keyPath));
    return key;
}

QString programFilesFolder() {
    const std::unique_ptr<QSettings> key = openRegistryKey(kCurrentVersion);
    return QDir::toNativeSeparators(key->value("ProgramFilesDir").toString());
}

QString registryStandInFile() {
    const QString given = qEnvironmentVariable("TESSALY_REGISTRY");
    if (!given.isEmpty()) {
        return given;
    }
    return configurationFolder() + "/tessaly-registry.ini";
}

bool registerUninstallEntry(const QString& subkey, const UninstallEntry& entry,
                            const QString& root) {
    const std::unique_ptr<QSettings> settings = openForWriting();
    settings->beginGroup(
        groupOf((root.isEmpty() ? QString(kUninstallRoot64) : root) + "\\" + subkey));
    settings->setValue("DisplayName", entry.displayName);
    settings->setValue("DisplayVersion", entry.displayVersion);
    settings->setValue("InstallLocation", entry.installLocation);
    settings->endGroup();
    return written(*settings);
}

bool unregisterUninstallEntry(const QString& subkey, const QString& root) {
    const std::unique_ptr<QSettings> settings = openForWriting();
    settings->remove(groupOf((root.isEmpty() ? QString(kUninstallRoot64) : root) + "\\" + subkey));
    return written(*settings);
}

bool setProgramFilesFolder(const QString& folder) {
    const std::unique_ptr<QSettings> settings = openForWriting();
    settings->setValue(groupOf(kCurrentVersion) + "/ProgramFilesDir", folder);
    return written(*settings);
}

bool registerEasel(const QString& easelFolder, int majorVersion) {
    const QString release = releaseName(majorVersion);
    UninstallEntry entry;
    entry.displayName = release.isEmpty()
                            ? QString("Adobe Illustrator (Easel)")
                            : QString("Adobe Illustrator %1 (Easel)").arg(release.toUpper());
    entry.displayVersion = QString("%1.0.0").arg(majorVersion);
    entry.installLocation = QDir::toNativeSeparators(QDir(easelFolder).absolutePath());
    return registerUninstallEntry("Easel", entry);
}
