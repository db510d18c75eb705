#pragma once

// Gives the programs this process starts from now on folders of their own in `folder`, as the
// window pictures and the start-up benchmark need: Tessaly's temporary and state folders (its log), its
// settings, and the private runtime folder where both ends of the pipe find its socket. The
// label scene's update check stays on this machine (the proxy refuses at once), and no
// scripted job is inherited.

#include <QDir>
#include <QFile>
#include <QString>
#include <QtGlobal>

namespace tessaly::test {

inline void usePrivateFolders(const QString& folder) {
    const QDir dir(folder);
    dir.mkdir("runtime");
    QFile::setPermissions(dir.filePath("runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("TMPDIR", folder.toUtf8());
    qputenv("XDG_STATE_HOME", folder.toUtf8());
    qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
    qputenv("XDG_RUNTIME_DIR", dir.filePath("runtime").toUtf8());
    qunsetenv("TESSALY_SCRIPT");
    qputenv("https_proxy", "http://127.0.0.1:9");
}

}  // namespace tessaly::test
