#pragma once

// The plug-in installer as the installer screens see it: the list of Illustrator
// installations with the user's ticks, and the installation run that makes the ticks true on
// disk through an elevated copy of the application.
//
// GUI thread only. `install` blocks that thread until the elevated copy has ended.

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVector>

#include "illustrator_installation.h"

class PluginsInstaller : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList illustrators READ illustrators NOTIFY illustratorsChanged)
    Q_PROPERTY(QString errorTitle READ errorTitle NOTIFY errorTitleChanged)
    Q_PROPERTY(QString errorDescription READ errorDescription NOTIFY errorDescriptionChanged)

public:
    // `program` is the application copy that runs installations, and its folder holds the
    // Extensions folder of plug-in modules; empty means this program itself.
    explicit PluginsInstaller(QString program = QString());

    // One map per installation, in list order, with the keys "name", "path" (the install
    // location), "installed" (the tick) and "unavailable" (empty, or why the installation
    // cannot be ticked: this copy of Tessaly has no plug-in module for its release).
    QVariantList illustrators() const;
    QString errorTitle() const { return errorTitle_; }
    QString errorDescription() const { return errorDescription_; }

    // The records behind `illustrators`.
    const QVector<IllustratorInstallation>& installations() const { return installations_; }

signals:
    void illustratorsChanged();
    void errorTitleChanged();
    void errorDescriptionChanged();

public:
    // Looks for the installations again (the ticks then show what is on disk), keeps the
    // supported ones, newest first, and announces the new list.
    Q_INVOKABLE void findIllustrators();

    // Ticks or unticks installation `idx`; announces nothing. An index outside the list, or of
    // an unavailable installation, is ignored.
    Q_INVOKABLE void toggle(int idx, bool installed);

    // Makes the ticks of the available installations true on disk (unavailable ones are left
    // as they are): hands the plan to the elevated copy, waits for it, sets the
    // error texts from its exit code and looks for the installations again. True when every
    // operation succeeded.
    Q_INVOKABLE bool install();

private:
    void setErrors(const QString& title, const QString& description);
    QString unavailableReason(const IllustratorInstallation& installation) const;

    QString program_;
    QVector<IllustratorInstallation> installations_;
    QString errorTitle_;
    QString errorDescription_;
};

// The error title and description the installer shows for the exit code of an installation
// run (both empty for 0).
struct InstallErrorTexts {
    QString title;
    QString description;
};
InstallErrorTexts installErrorTexts(int exitCode);
