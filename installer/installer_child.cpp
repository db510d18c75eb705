#include "installer_child.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QVariantMap>

#include "illustrator_discovery.h"
#include "installation_plan.h"
#include "logger.h"

namespace {

using toolbox::log_level;
using toolbox::logstream;

PlanScope scopeOf(QVector<IllustratorInstallation> installations) {
    PlanScope scope;
    scope.installations = std::move(installations);
    scope.extensions = extensionsFolder(QCoreApplication::applicationFilePath());
    return scope;
}

}  // namespace

int installPlugins(const QString& planPath) {
    if (!QFileInfo::exists(planPath)) {
        logstream(log_level::information) << " - Error: File not found";
        return kInstallPlanUnreadable;
    }
    QFile file(planPath);
    if (!file.open(QIODevice::ReadOnly)) {
        logstream(log_level::information) << " - Error: Can't open file";
        return kInstallPlanUnreadable;
    }
    const QVariantList plan = readPlan(file);
    file.close();
    // The plan says which links to make; the scan says which links may be made at all.
    QVector<IllustratorInstallation> listed;
    if (!plan.isEmpty()) {
        listed = scanIllustratorInstallations();
    }
    return runPlan(plan, scopeOf(std::move(listed)));
}

int uninstallPlugins() {
    const QVector<IllustratorInstallation> found = scanIllustratorInstallations();
    QVariantList plan;
    for (const IllustratorInstallation& installation : found) {
        if (installation.installed) {
            QVariantMap entry;
            entry.insert("symlink", installation.pluginLinkPath);
            entry.insert("enabled", false);
            plan.append(entry);
        }
    }
    return runPlan(plan, scopeOf(found));
}
