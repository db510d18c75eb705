#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "illustrator_installation.h"
#include "registry.h"
#include "registry_native.h"
#include "registry_stand_in.h"

namespace {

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

namespace registry {

std::vector<std::string> subkeyNames(const std::string& keyPath) {
    QSettings key(registryStandInFile(), QSettings::IniFormat);
    key.beginGroup(groupOf(QString::fromStdString(keyPath)));
    std::vector<std::string> names;
    for (const QString& name : key.childGroups()) {
        names.push_back(name.toStdString());
    }
    return names;
}

bool readText(const std::string& keyPath, const std::string& name, std::string& value) {
    QSettings key(registryStandInFile(), QSettings::IniFormat);
    key.beginGroup(groupOf(QString::fromStdString(keyPath)));
    const QVariant found = key.value(QString::fromStdString(name));
    if (!found.isValid()) {
        return false;
    }
    value = found.toString().toStdString();
    return true;
}

}  // namespace registry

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
