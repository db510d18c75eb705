#pragma once

// The per-user preferences of the application, for its own code and for QML (app.settings).
// Every Settings object opens the same store: Qt's native format in user scope, for the
// application object's organisation and name. GUI thread only.
//
// Keys:
//   "PluginWindowPos", "InstallerWindowPos"   point, default (50, 50)
//   "OpenGLDriver"                            text, default "" (automatic)
//   "UpdateChecker/CheckForUpdates"           boolean, default true
//   "UpdateChecker/IncludingBetas"            boolean, default false
//   "UpdateChecker/Disabled"                  boolean, default false (set by administrators)
//   "UpdateChecker/LastUpdateChecked"         date, default none
//
// Booleans are stored as the integers 0 and 1 (so the Windows registry holds numbers), and
// come back as those integers: readers convert them.

#include <QObject>
#include <QSettings>
#include <QString>
#include <QVariant>

class Settings : public QObject {
    Q_OBJECT

public:
    explicit Settings(QObject* parent = nullptr);

signals:
    // After every write, with the value as it was passed (a boolean stays a boolean).
    void changed(QString name, QVariant val);

public:
    Q_INVOKABLE void set(QString strName, QVariant val);
    Q_INVOKABLE QVariant get(QString strName, QVariant def) const;
    // Removes the key, or everything below it when it names a group.
    Q_INVOKABLE void removeValue(QString strName);
    // Removes everything inside the group `strName`.
    Q_INVOKABLE void removeFolder(QString strName);

private:
    QSettings settings_;
};
