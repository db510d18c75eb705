/*
 * Reads registry keys by their full backslash path. Every read is passed to the registry::
 * functions, converting between their UTF-8 std::string and Qt's types. Nothing is cached, so each
 * call reads anew.
 */
#include "registry.h"

#include <QDir>

#include "registry_native.h"

const char* const kUninstallRoot32 =
    "HKEY_LOCAL_MACHINE\\Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const char* const kUninstallRoot64 =
    "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

const char* const kCurrentVersion =
    "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion";

RegistryKey::RegistryKey(const QString& keyPath) : path_(keyPath) {}

QStringList RegistryKey::childGroups() const {
    QStringList groups;
    for (const std::string& name : registry::subkeyNames(path_.toStdString())) {
        groups.append(QString::fromStdString(name));
    }
    return groups;
}

QVariant RegistryKey::value(const QString& name) const {
    // "Subkey/Value" reads the value of a subkey, as QSettings would.
    const int cut = name.lastIndexOf('/');
    // For name "Sub/Inner/Value" the key read is path_ + "\Sub\Inner" and the value is "Value".
    // With no slash, cut is -1, so mid(0) keeps the whole name.
    const QString key = cut < 0 ? path_ : path_ + "\\" + QString(name.left(cut)).replace('/', '\\');
    std::string text;
    if (!registry::readText(key.toStdString(), name.mid(cut + 1).toStdString(), text)) {
        return {};
    }
    return QString::fromStdString(text);
}

std::unique_ptr<RegistryKey> openRegistryKey(const QString& keyPath) {
    return std::make_unique<RegistryKey>(keyPath);
}

QString registryRefusal() {
    return QString::fromStdString(registry::refusal());
}

QString programFilesFolder() {
    // A missing value reads as an invalid QVariant, whose text is empty, so the result is empty.
    return QDir::toNativeSeparators(
        openRegistryKey(kCurrentVersion)->value("ProgramFilesDir").toString());
}
