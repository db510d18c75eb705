/*
 * Answers the update checker's questions from the application object, the user's settings and the
 * log. Each preference is read from the settings store on every call, with a default when the key
 * is absent: checking not disabled, notifications on, betas off and no last check date.
 * setLastUpdateChecked writes the one value the checker stores back.
 */
#include "app_update_checker_bridge.h"

#include <QCoreApplication>

#include "logger.h"

QString UpdateCheckerBridge::applicationName() const {
    return QCoreApplication::applicationName();
}

QString UpdateCheckerBridge::applicationVersion() const {
    return QCoreApplication::applicationVersion();
}

bool UpdateCheckerBridge::isBeta() const {
    return false;
}

bool UpdateCheckerBridge::isDisabled() const {
    return settings_.get("UpdateChecker/Disabled", false).toBool();
}

bool UpdateCheckerBridge::notifyAboutUpdates() const {
    return settings_.get("UpdateChecker/CheckForUpdates", true).toBool();
}

bool UpdateCheckerBridge::includingBetas() const {
    return settings_.get("UpdateChecker/IncludingBetas", false).toBool();
}

QDate UpdateCheckerBridge::lastUpdateChecked() const {
    return settings_.get("UpdateChecker/LastUpdateChecked", QDate()).toDate();
}

void UpdateCheckerBridge::setLastUpdateChecked(const QDate& date) {
    settings_.set("UpdateChecker/LastUpdateChecked", date);
}

void UpdateCheckerBridge::logError(const QString& text) {
    toolbox::logstream(toolbox::log_level::error) << text;
}
