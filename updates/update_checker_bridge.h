#pragma once

// What the update checker needs of the application: its name and version, the user's update
// preferences and the log. Held by the checker in shared ownership; called on the GUI thread
// only, from the checker's construction, checks and answers.

#include <QDate>
#include <QString>

class IUpdateCheckerBridge {
public:
    virtual ~IUpdateCheckerBridge() = default;

    virtual QString applicationName() const = 0;
    virtual QString applicationVersion() const = 0;
    // A beta build shows its version as "<version> (beta)".
    virtual bool isBeta() const = 0;
    // Set by administrators: no automatic check (one the user asks for still runs).
    virtual bool isDisabled() const = 0;
    // Whether a newer version may be announced with a reminder (updateFound).
    virtual bool notifyAboutUpdates() const = 0;
    // Whether the service may offer beta versions.
    virtual bool includingBetas() const = 0;
    // When the user last chose "later"; invalid when never.
    virtual QDate lastUpdateChecked() const = 0;
    virtual void setLastUpdateChecked(const QDate& date) = 0;
    // One error entry in the application's log.
    virtual void logError(const QString& text) = 0;
};
