#pragma once

// The update check as the QML user interface sees it (app.updates): what is known about a
// newer version, and the user's actions on the banner. Created by UpdateChecker, which
// answers its checkForUpdates and doLater; GUI thread only.
//
// status: "unknown" (nothing known), "checking" (a request is under way), "none" (no newer
// version), "free" (versionNew and urlUpdate name a newer version), "error" (error holds the
// text for the user).

#include <QObject>
#include <QString>

class UpdateCheckerPresenter : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString versionCurrent READ versionCurrent CONSTANT)
    Q_PROPERTY(QString appName READ appName CONSTANT)
    Q_PROPERTY(QString error READ error WRITE setError NOTIFY errorChanged)
    Q_PROPERTY(QString versionNew READ versionNew NOTIFY versionChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString urlUpdate READ urlUpdate NOTIFY urlChanged)

public:
    UpdateCheckerPresenter(const QString& appName, const QString& versionCurrent);

    QString versionCurrent() const { return versionCurrent_; }
    QString appName() const { return appName_; }
    QString error() const { return error_; }
    QString versionNew() const { return versionNew_; }
    QString status() const { return status_; }
    QString urlUpdate() const { return urlUpdate_; }

    // Each announces a real change only.
    void setError(const QString& error);
    void setVersionNew(const QString& version);
    void setStatus(const QString& status);
    void setUrlUpdate(const QString& url);

signals:
    void checkForUpdates();
    void doLater();
    void closed();
    void statusChanged();
    void versionChanged();
    void errorChanged();
    void urlChanged();

public:
    // Clears the error, shows "checking" and asks the checker to check. While a check is under
    // way a second one is not sent; the status stays "checking" until the first answer.
    Q_INVOKABLE void startChecking();
    // The user wants to be reminded later: the checker stores today's date, then close().
    Q_INVOKABLE void later();
    // Back to "unknown" without announcing it (the banner is gone), then closed().
    Q_INVOKABLE void close();

private:
    QString versionCurrent_;
    QString appName_;
    QString error_;
    QString versionNew_;
    QString status_ = "unknown";
    QString urlUpdate_;
};
