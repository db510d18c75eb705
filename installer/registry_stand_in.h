#pragma once

// The registry stand-in: a file in Qt's INI format holding registry keys as nested groups, so
// that "HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\Easel" with its
// value "DisplayName" is the INI key
// "HKEY_LOCAL_MACHINE/Software/Microsoft/Windows/CurrentVersion/Uninstall/Easel/DisplayName".
//
// The file is $TESSALY_REGISTRY when that is set, else "tessaly-registry.ini" in the user's
// configuration folder (~/.config). A copy of the installer that a privilege helper started
// for a user (pkexec, which clears the environment) reads that user's file.
//
// Writers are programs that play installed software (Easel, tests). Each call reads, changes
// and writes the whole file under Qt's lock, so programs may register side by side.

#include <QString>

// The file the registry stand-in lives in.
QString registryStandInFile();

struct UninstallEntry {
    QString displayName;
    QString displayVersion;
    QString installLocation;
};

// Adds or replaces the uninstall entry `subkey` under the 64-bit uninstall root (`root`, when
// given, names another root). Returns false when the file could not be written.
bool registerUninstallEntry(const QString& subkey, const UninstallEntry& entry,
                            const QString& root = QString());

// Removes the entry `subkey` (under the 64-bit root, or `root`). Returns false when the file
// could not be written.
bool unregisterUninstallEntry(const QString& subkey, const QString& root = QString());

// Sets the system's folder of 64-bit programs, where programs that left no entry are looked
// for. Returns false when the file could not be written.
bool setProgramFilesFolder(const QString& folder);

// Registers Easel, whose program and Plug-ins folder are in `easelFolder`, as Illustrator of
// `majorVersion` (25 is the 2021 release), under the subkey "Easel". Returns false when the
// file could not be written.
bool registerEasel(const QString& easelFolder, int majorVersion = 25);
