/*
 * Provides the registry reads of registry_native.h, plus the writing helpers, over one INI file in
 * which backslash key paths become slash-separated groups. Each read opens the file through
 * InputFile, copies its bytes to a temporary file and lets QSettings read the copy under the key's
 * group, so every call reads the whole file anew. Writes go straight to the file through
 * QSettings. The file is found from TESSALY_REGISTRY, or else from the configuration folder of the
 * user the process acts for.
 */
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>

#include "illustrator_installation.h"
#include "input_file.h"
#include "registry.h"
#include "registry_native.h"
#include "registry_stand_in.h"

namespace {

QString groupOf(const QString& keyPath) {
    // "HKLM\Software\X" becomes "HKLM/Software/X", the nested group form that QSettings uses.
    return QString(keyPath).replace('\\', '/');
}

// The configuration folder of the user the program acts for. pkexec clears the environment
// and runs us as root, naming the user who asked in PKEXEC_UID; that user's registry is meant.
QString configurationFolder() {
    const char* askedBy = std::getenv("PKEXEC_UID");
    // Only a process running as root takes PKEXEC_UID into account; a user's own run ignores it.
    if (askedBy != nullptr && geteuid() == 0) {
        char* end = nullptr;
        const unsigned long uid = std::strtoul(askedBy, &end, 10);
        // The whole text must be digits. "1000" passes, while "1000x" or an empty value leaves end
        // short of the terminator and is ignored.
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
    // Any failed lookup falls back to the running user's own configuration folder.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

std::unique_ptr<QSettings> openForWriting() {
    const QString file = registryStandInFile();
    // Creating the folder first lets sync write the file into a configuration folder that does not
    // exist yet.
    QDir().mkpath(QFileInfo(file).absolutePath());
    return std::make_unique<QSettings>(file, QSettings::IniFormat);
}

bool written(QSettings& settings) {
    // sync writes the changes out, and its status then tells whether writing succeeded.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

}  // namespace

namespace registry {

namespace {

// Hands `read` the stand-in's keys as QSettings reads them. QSettings opens a file only by its
// name, and the administrator's child must open the asking user's file once, checked
// (input_file.h): so what that opened file holds is copied into a private temporary file, and
// QSettings reads the copy. A stand-in that is missing or refused reads as empty.
template <typename Result, typename Read>
Result readStandIn(const std::string& keyPath, Read read) {
    InputFile file(registryStandInFile().toStdString());
    std::string bytes;
    QTemporaryFile copy;
    // A file that InputFile cannot read, or a copy that is not fully written and flushed, yields
    // an empty Result: no names, or an invalid QVariant.
    if (!file.readAll(bytes) || !copy.open() ||
        copy.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size()) ||
        !copy.flush()) {
        return Result();
    }
    // key is declared after copy, so it is destroyed first and the temporary file outlives every
    // read.
    QSettings key(copy.fileName(), QSettings::IniFormat);
    key.beginGroup(groupOf(QString::fromStdString(keyPath)));
    return read(key);
}

}  // namespace

std::string refusal() {
    const InputFile file(registryStandInFile().toStdString());
    // A missing file is not refused, so it reads as empty and gives no refusal.
    if (file.state() != InputFile::State::Refused) {
        return std::string();
    }
    return "the registry file " + registryStandInFile().toStdString() +
           " is refused: " + file.refusal();
}

std::vector<std::string> subkeyNames(const std::string& keyPath) {
    return readStandIn<std::vector<std::string>>(keyPath, [](QSettings& key) {
        std::vector<std::string> names;
        for (const QString& name : key.childGroups()) {
            names.push_back(name.toStdString());
        }
        return names;
    });
}

bool readText(const std::string& keyPath, const std::string& name, std::string& value) {
    const QVariant found = readStandIn<QVariant>(
        keyPath, [&](QSettings& key) { return key.value(QString::fromStdString(name)); });
    // QSettings returns an invalid QVariant for a missing value, which is how absence is told
    // apart from an empty text.
    if (!found.isValid()) {
        return false;
    }
    value = found.toString().toStdString();
    return true;
}

}  // namespace registry

QString registryStandInFile() {
    // A TESSALY_REGISTRY that is set but empty counts as unset.
    const QString given = qEnvironmentVariable("TESSALY_REGISTRY");
    if (!given.isEmpty()) {
        return given;
    }
    return configurationFolder() + "/tessaly-registry.ini";
}

bool registerUninstallEntry(const QString& subkey, const UninstallEntry& entry,
                            const QString& root) {
    const std::unique_ptr<QSettings> settings = openForWriting();
    // An empty root means the 64-bit uninstall root. The three values replace earlier ones of the
    // same entry, and any other values the entry had are kept.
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
    // Removing a group deletes the entry with all its values and subkeys. Removing one that is
    // absent still syncs and succeeds when the file can be written.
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
    // Major version 25 gives "25.0.0". An empty releaseName yields the generic display name.
    entry.displayVersion = QString("%1.0.0").arg(majorVersion);
    entry.installLocation = QDir::toNativeSeparators(QDir(easelFolder).absolutePath());
    return registerUninstallEntry("Easel", entry);
}
