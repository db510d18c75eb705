#pragma once

// The system registry as the installer reads it: keys are named by their whole path from the
// hive on, the names joined by backslashes ("HKEY_LOCAL_MACHINE\Software\..."), and read the
// way QSettings reads them, so a missing key has no groups and a missing value reads as
// invalid. The reading itself is registry_native.h's.
//
// On Windows this is the registry itself. Here it is a stand-in: one file holding the same
// keys and values (registry_stand_in.h says where it is and how entries get there).
//
// Read only, from any one thread at a time.

#include <memory>

#include <QString>
#include <QStringList>
#include <QVariant>

// The two roots of the uninstall entries of installed programs: the 32-bit view first, then
// the 64-bit one.
extern const char* const kUninstallRoot32;
extern const char* const kUninstallRoot64;
// The key of the system's own folders ("ProgramFilesDir").
extern const char* const kCurrentVersion;

// One key, read on demand.
class RegistryKey {
public:
    explicit RegistryKey(const QString& keyPath);

    // The subkeys' names, in the order the system lists them.
    QStringList childGroups() const;

    // The text value `name` ("Value", or "Subkey/Value" for a value of a subkey); invalid when
    // missing.
    QVariant value(const QString& name) const;

private:
    QString path_;
};

// The key at `keyPath`, opened for reading. Never null; a key that does not exist reads as
// empty.
std::unique_ptr<RegistryKey> openRegistryKey(const QString& keyPath);

// Empty when the registry can be read; otherwise why not, in words for the log
// (registry_native.h). A registry that cannot be read lists no keys.
QString registryRefusal();

// The folder of 64-bit programs on the system drive in native separators, or empty when the
// system names none (then there is nowhere to look for programs that left no entry).
QString programFilesFolder();
