#include "installer_child.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QVariantMap>

#include "illustrator_discovery.h"
#include "input_file.h"
#include "installation_plan.h"
#include "logger.h"
#include "registry.h"

namespace {

using toolbox::log_level;
using toolbox::logstream;

PlanScope scopeOf(QVector<IllustratorInstallation> installations) {
    PlanScope scope;
    scope.installations = std::move(installations);
    scope.extensions = extensionsFolder(QCoreApplication::applicationFilePath());
    return scope;
}

// Says in the log why the registry cannot be read, if it cannot. A scan of a refused registry
// would find nothing and pass for a machine without Illustrator.
bool registryRefused() {
    const QString refusal = registryRefusal();
    if (refusal.isEmpty()) {
        return false;
    }
    logstream(log_level::error) << "Can't search for Illustrator installations: " << refusal;
    return true;
}

}  // namespace

int installPlugins(const QString& planPath) {
    InputFile file(planPath.toStdString());
    if (file.state() == InputFile::State::Missing) {
        logstream(log_level::information) << " - Error: File not found";
        return kInstallInputUnreadable;
    }
    std::string bytes;
    if (!file.readAll(bytes)) {
        logstream(log_level::information)
            << " - Error: Can't open file"
            << (file.refusal().empty() ? std::string() : ": " + file.refusal());
        return kInstallInputUnreadable;
    }
    QByteArray data = QByteArray::fromStdString(bytes);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    const QVariantList plan = readPlan(buffer);
    // The plan says which links to make; the scan says which links may be made at all.
    QVector<IllustratorInstallation> listed;
    if (!plan.isEmpty()) {
        if (registryRefused()) {
            return kInstallInputUnreadable;
        }
        listed = scanIllustratorInstallations();
    }
    return runPlan(plan, scopeOf(std::move(listed)));
}

int uninstallPlugins() {
    if (registryRefused()) {
        return kInstallInputUnreadable;
    }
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
