#pragma once

// The application side of the update checker: the application object's name and version, the
// update preferences in the user's settings, and the process log. GUI thread only.

#include "settings.h"
#include "update_checker_bridge.h"

class UpdateCheckerBridge : public IUpdateCheckerBridge {
public:
    QString applicationName() const override;
    QString applicationVersion() const override;
    bool isBeta() const override;
    bool isDisabled() const override;
    bool notifyAboutUpdates() const override;
    bool includingBetas() const override;
    QDate lastUpdateChecked() const override;
    void setLastUpdateChecked(const QDate& date) override;
    void logError(const QString& text) override;

private:
    Settings settings_;
};
