#pragma once

// The update check: asks the update service for a newer version and shows the answer through
// its presenter (app.updates). The application controller owns one for the whole run.
// GUI thread only.

#include <memory>

#include <QObject>
#include <QString>
#include <QVariantMap>

#include "network_request.h"
#include "update_checker_bridge.h"
#include "update_checker_presenter.h"

// Set when the process starts; cleared by the first read of the controller's `updates`
// property (a user interface has taken the presenter and checks by itself) or by the
// automatic check when it goes ahead.
extern bool auto_check_pending;

class UpdateChecker : public QObject {
    Q_OBJECT

public:
    // A checker asking the production service.
    explicit UpdateChecker(std::shared_ptr<IUpdateCheckerBridge> bridge, QObject* parent = nullptr);
    // A checker asking `service` instead; tests point it at a server of their own.
    UpdateChecker(std::shared_ptr<IUpdateCheckerBridge> bridge, UpdateService service,
                  QObject* parent = nullptr);

    // The presenter stays valid for as long as someone holds it, even past the checker; it
    // then no longer checks.
    std::shared_ptr<UpdateCheckerPresenter> presenter() const { return presenter_; }

    // Sends the request (nothing when one is under way); the answer reaches the presenter.
    void check();

    // Requests wait while held; `releaseRequests` sends what waits. The window holds them
    // until its first frame is shown.
    void holdRequests() { request_.hold(); }
    void releaseRequests() { request_.release(); }

    // After `delayMs`, checks once if auto_check_pending is still set (clearing it) and the
    // automatic check is not disabled.
    void scheduleAutomaticCheck(int delayMs = 1000);

signals:
    // The service offers a newer version: the offered version, its build date and the
    // download page's address.
    void foundUpdate(QString version, QString buildDate, QString url);
    // The application is up to date.
    void noUpdate();
    // The check failed; the technical reason as logged.
    void error(QString reason);
    // A newer version is known and the user wants to hear of it now (no "later" in the last
    // six days).
    void updateFound();

private:
    void answer(const QVariantMap& map);
    void fail(const QString& reason);

    QString appName_;
    QString appVersion_;
    std::shared_ptr<UpdateCheckerPresenter> presenter_;
    NetworkRequest request_;
    std::shared_ptr<IUpdateCheckerBridge> bridge_;
};
