#include "installation_plan.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QMetaType>
#include <QVariantMap>

#include "logger.h"
#include "plugin_folder.h"

namespace {

using toolbox::log_level;
using toolbox::logstream;

const QString kSymlink = "symlink";
const QString kTarget = "target";
const QString kEnabled = "enabled";

// The reader below walks Qt's documented data-stream layout itself instead of streaming into
// a QVariantList: Qt reserves room for as many elements as a list claims to hold before
// reading any, so a damaged count in a file of a few bytes would ask for gigabytes. Here a
// claimed count only bounds a loop that stops at the first read past the end.
//   list:    quint32 count, then count variants
//   variant: quint32 type, quint8 null flag, then the value
//   map:     quint32 count, then count pairs of a string key and a variant
bool readVariantType(QDataStream& in, quint32& type) {
    quint8 isNull = 0;
    in >> type >> isNull;
    return in.status() == QDataStream::Ok;
}

bool readEntryValue(QDataStream& in, QVariant& value) {
    quint32 type = 0;
    if (!readVariantType(in, type)) {
        return false;
    }
    if (type == QMetaType::QString) {
        QString text;
        in >> text;
        value = text;
    } else if (type == QMetaType::Bool) {
        bool flag = false;
        in >> flag;
        value = flag;
    } else {
        return false;
    }
    return in.status() == QDataStream::Ok;
}

bool readEntry(QDataStream& in, QVariantMap& entry) {
    quint32 type = 0;
    if (!readVariantType(in, type) || type != QMetaType::QVariantMap) {
        return false;
    }
    quint32 count = 0;
    in >> count;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QString key;
        in >> key;
        QVariant value;
        if (in.status() != QDataStream::Ok || !readEntryValue(in, value)) {
            return false;
        }
        entry.insert(key, value);
    }
    return in.status() == QDataStream::Ok;
}

bool sameFile(const QString& a, const QString& b) {
    return QDir::cleanPath(QDir::fromNativeSeparators(a)) ==
           QDir::cleanPath(QDir::fromNativeSeparators(b));
}

// The installation whose plug-in link `symlink` names, or null.
const IllustratorInstallation* listedInstallation(const QString& symlink, const PlanScope& scope) {
    if (!QDir::isAbsolutePath(symlink)) {
        return nullptr;
    }
    for (const IllustratorInstallation& installation : scope.installations) {
        if (sameFile(symlink, installation.pluginLinkPath)) {
            return &installation;
        }
    }
    return nullptr;
}

// The module `target` must be for `symlink`'s link to be created, or empty when it is not
// the module of any listed installation with that link (one may be listed twice).
QString expectedModule(const QString& symlink, const QString& target, const PlanScope& scope) {
    for (const IllustratorInstallation& installation : scope.installations) {
        if (!sameFile(symlink, installation.pluginLinkPath) ||
            releaseName(installation.majorVersion).isEmpty()) {
            continue;
        }
        const QString module = pluginModulePath(scope.extensions, installation.majorVersion);
        if (sameFile(target, module)) {
            return module;
        }
    }
    return QString();
}

// Removes the link in `folder` when it is one of ours; says why not otherwise.
bool removeOurs(PluginFolder& folder) {
    if (!folder.holdsOurLink()) {
        logstream(log_level::error) << " - not a link to a Tessaly plug-in module, left alone";
        return false;
    }
    return folder.removeOurLink();
}

}  // namespace

QVariantList installationPlan(const QVector<IllustratorInstallation>& installations,
                              const QString& extensions) {
    QVariantList plan;
    for (const IllustratorInstallation& installation : installations) {
        QVariantMap entry;
        entry.insert(kSymlink, installation.pluginLinkPath);
        entry.insert(kTarget, pluginModulePath(extensions, installation.majorVersion));
        entry.insert(kEnabled, installation.installed);
        plan.append(entry);
    }
    return plan;
}

bool writePlan(QIODevice& device, const QVariantList& plan) {
    QDataStream out(&device);
    out << plan;
    return out.status() == QDataStream::Ok;
}

QVariantList readPlan(QIODevice& device) {
    QDataStream in(&device);
    quint32 count = 0;
    in >> count;
    QVariantList plan;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QVariantMap entry;
        if (!readEntry(in, entry)) {
            return QVariantList();
        }
        plan.append(entry);
    }
    return in.status() == QDataStream::Ok ? plan : QVariantList();
}

int runPlan(const QVariantList& plan, const PlanScope& scope) {
    logstream(log_level::information) << "Installation plan:";
    for (const QVariant& item : plan) {
        const QVariantMap entry = item.toMap();
        logstream(log_level::information)
            << " - symlink: " << entry.value(kSymlink).toString()
            << " -> target: " << entry.value(kTarget).toString()
            << ", install: " << (entry.value(kEnabled).toBool() ? "true" : "false");
    }
    logstream(log_level::information) << "Processing according to the plan";

    int errors = 0;
    for (const QVariant& item : plan) {
        const QVariantMap entry = item.toMap();
        const QString symlink = entry.value(kSymlink).toString();
        const QString target = entry.value(kTarget).toString();
        const bool enabled = entry.value(kEnabled).toBool();

        const IllustratorInstallation* installation = listedInstallation(symlink, scope);
        if (installation == nullptr) {
            logstream(log_level::error)
                << "Refusing " << symlink
                << ": not the plug-in link of a listed Illustrator installation";
            ++errors;
            continue;
        }
        const QString module = enabled ? expectedModule(symlink, target, scope) : QString();
        if (enabled && module.isEmpty()) {
            logstream(log_level::error) << "Refusing " << symlink << " -> " << target
                                        << ": not the plug-in module for that Illustrator";
            ++errors;
            continue;
        }
        if (enabled && !QFileInfo(module).isFile()) {
            // A link to nothing would pass for an installed plug-in that the editor never loads.
            logstream(log_level::error) << "Refusing " << symlink << " -> " << target
                                        << ": the plug-in module is not there";
            ++errors;
            continue;
        }
        // The installation's own spelling of the path, which the checks above matched.
        PluginFolder folder(installation->pluginLinkPath);
        if (!folder.refusal().isEmpty()) {
            logstream(log_level::error) << "Refusing " << symlink << ": " << folder.refusal();
            ++errors;
            continue;
        }
        const bool exists = folder.hasEntry();
        if (enabled) {
            if (exists) {
                logstream(log_level::information)
                    << "Symlink " << symlink << " already exists. Trying to remove it first";
                if (!removeOurs(folder)) {
                    logstream(log_level::error) << " - FAILED, skipping this Illustrator";
                    ++errors;
                    continue;
                }
                logstream(log_level::information) << " - removed successfully";
            }
            if (folder.createLink(module)) {
                logstream(log_level::information)
                    << "Installing " << symlink << " -> " << target << "... OK";
            } else {
                ++errors;
                logstream(log_level::error)
                    << "Installing " << symlink << " -> " << target << "... FAILED";
            }
        } else if (exists) {
            if (removeOurs(folder)) {
                logstream(log_level::information) << "Removing " << symlink << "... OK";
            } else {
                ++errors;
                logstream(log_level::error) << "Removing " << symlink << "... FAILED";
            }
        } else {
            logstream(log_level::information) << "Skipping " << symlink << " as it does not exist";
        }
    }
    logstream(log_level::information) << "Installation done. Number of errors: " << errors;
    return errors > 0 ? 1 : 0;
}
