/*
 * Connects the presenter's user actions to the network request and turns each reply map into
 * presenter state, a log entry and signals. A check runs from checkForUpdates or the automatic
 * timer, goes through check and request_, and comes back through answer, which ends either with
 * presenter status "none" or "free" or through fail with "error". The global auto_check_pending is
 * shared with code that clears it, so at most one automatic check runs per process.
 */
#include "update_checker.h"

#include <QDate>
#include <QTimer>
#include <QUrl>

#include "version_checker.h"

bool auto_check_pending = true;

namespace {

// The download page is shown as a link that the user's browser opens: only a web page over
// HTTPS may come from the service, never a file, a program or another scheme.
bool isDownloadPage(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && url.scheme() == "https" && !url.host().isEmpty();
}

}  // namespace

UpdateChecker::UpdateChecker(std::shared_ptr<IUpdateCheckerBridge> bridge, QObject* parent)
    : UpdateChecker(std::move(bridge), UpdateService::production(), parent) {}

// Members are initialized in declaration order and bridge_ comes last, so `bridge` can still be
// used above before it is moved; presenter_ likewise sees appName_ and appVersion_ already set.
UpdateChecker::UpdateChecker(std::shared_ptr<IUpdateCheckerBridge> bridge, UpdateService service,
                             QObject* parent)
    : QObject(parent),
      appName_(bridge->applicationName()),
      appVersion_(bridge->applicationVersion()),
      presenter_(std::make_shared<UpdateCheckerPresenter>(
          appName_, QString(bridge->isBeta() ? "%1 (beta)" : "%1").arg(appVersion_))),
      request_(std::move(service)),
      bridge_(std::move(bridge)) {
    connect(presenter_.get(), &UpdateCheckerPresenter::checkForUpdates, this,
            &UpdateChecker::check);
    connect(presenter_.get(), &UpdateCheckerPresenter::doLater, this,
            [this] { bridge_->setLastUpdateChecked(QDate::currentDate()); });
    connect(&request_, &NetworkRequest::reply, this, &UpdateChecker::answer);
}

void UpdateChecker::check() {
    request_.sendUpdateRequest(appName_, appVersion_, bridge_->includingBetas());
}

void UpdateChecker::scheduleAutomaticCheck(int delayMs) {
    // The timer is bound to this checker, so the lambda does not run if the checker is destroyed
    // first.
    QTimer::singleShot(delayMs, this, [this] {
        if (!auto_check_pending) {
            return;
        }
        // Cleared even when the check is disabled, so a second scheduled timer does nothing
        // either.
        auto_check_pending = false;
        if (!bridge_->isDisabled()) {
            check();
        }
    });
}

void UpdateChecker::answer(const QVariantMap& map) {
    // Holds the reason from NetworkRequest::fail; a service answer that carries its own "error"
    // entry takes the same path.
    const QString failure = map.value("error").toString().trimmed();
    if (!failure.isEmpty()) {
        fail(failure);
        return;
    }
    const QString version = map.value("version").toString().trimmed();
    const QString buildDate = map.value("build-date").toString().trimmed();
    const QString url = map.value("url").toString().trimmed();
    // A missing or non-numeric "beta" gives 0, which means not a beta.
    const int beta = map.value("beta").toInt();
    if (version.isEmpty() || buildDate.isEmpty() || url.isEmpty()) {
        // The log line shows all three fields, so it is visible which of them was empty.
        fail(QString("version = %1, date = %2, url = %3").arg(version, buildDate, url));
        return;
    }
    if (!isDownloadPage(url)) {
        fail(QString("the download page is not an HTTPS address: %1").arg(url));
        return;
    }
    // Throws for a version that is not one; the request reports that as a failure.
    if (!VersionChecker::is_newer(version, appVersion_)) {
        presenter_->setStatus("none");
        emit noUpdate();
        return;
    }
    presenter_->setVersionNew(beta != 0 ? QString("%1 (beta)").arg(version) : version);
    presenter_->setUrlUpdate(url);
    presenter_->setStatus("free");
    emit foundUpdate(version, buildDate, url);

    const QDate lastChecked = bridge_->lastUpdateChecked();
    // For example, with "later" chosen on the 1st, the 7th gives 6 days and stays quiet, while the
    // 8th gives 7 and emits. A date that was never set always emits.
    if (bridge_->notifyAboutUpdates() &&
        (!lastChecked.isValid() || lastChecked.daysTo(QDate::currentDate()) > 6)) {
        emit updateFound();
    }
}

void UpdateChecker::fail(const QString& reason) {
    // The user sees only a generic message; the detailed reason goes to the log and the error
    // signal.
    presenter_->setError(
        QString("%1 failed to check for updates.\nTry again later or see logs for more "
                "information.")
            .arg(appName_));
    presenter_->setStatus("error");
    bridge_->logError(QString("Error checking for updates: %1").arg(reason));
    emit error(reason);
}
