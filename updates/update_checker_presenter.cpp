/*
 * Holds the update banner's state for the user interface. Each setter stores a value and emits its
 * signal only when the value actually differs. startChecking, later and close turn user actions
 * into checkForUpdates, doLater and closed, which UpdateChecker handles.
 */
#include "update_checker_presenter.h"

UpdateCheckerPresenter::UpdateCheckerPresenter(const QString& appName,
                                               const QString& versionCurrent)
    : versionCurrent_(versionCurrent), appName_(appName) {}

void UpdateCheckerPresenter::setError(const QString& error) {
    if (error != error_) {
        error_ = error;
        emit errorChanged();
    }
}

void UpdateCheckerPresenter::setVersionNew(const QString& version) {
    if (version != versionNew_) {
        versionNew_ = version;
        emit versionChanged();
    }
}

void UpdateCheckerPresenter::setStatus(const QString& status) {
    if (status != status_) {
        status_ = status;
        emit statusChanged();
    }
}

void UpdateCheckerPresenter::setUrlUpdate(const QString& url) {
    if (url != urlUpdate_) {
        urlUpdate_ = url;
        emit urlChanged();
    }
}

void UpdateCheckerPresenter::startChecking() {
    // Cleared first, so a stale error text does not remain next to the "checking" status.
    setError(QString());
    setStatus("checking");
    emit checkForUpdates();
}

void UpdateCheckerPresenter::later() {
    emit doLater();
    close();
}

void UpdateCheckerPresenter::close() {
    // Written directly, without statusChanged, so the next setStatus of any other value is seen as
    // a change and announced.
    status_ = "unknown";
    emit closed();
}
