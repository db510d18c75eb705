/*
 * Drives a plug-in installation run from the screens' side. findIllustrators fills the
 * installation list and toggle changes its ticks. install turns the ticks of installations that
 * have a module into a plan in a temporary file, runs program_ elevated on it and waits, then maps
 * the exit code to error texts and scans again. unavailableReason gates both toggle and install,
 * so an installation without a module of its release can neither be ticked nor appear in a plan.
 */
#include "plugins_installer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QVariantMap>

#include "elevation.h"
#include "illustrator_discovery.h"
#include "installation_plan.h"
#include "logger.h"

namespace {

using toolbox::log_level;
using toolbox::logstream;

// The Plug-ins folders the run will change: a ticked installation always gets a new link, an
// unticked one only loses the link it has.
QStringList foldersToWrite(const QVector<IllustratorInstallation>& installations) {
    QStringList folders;
    for (const IllustratorInstallation& installation : installations) {
        const QFileInfo link(installation.pluginLinkPath);
        // exists() follows the link, so a link to a module that is gone reads as absent, but
        // isSymLink still catches it. An unticked installation with such a dangling link therefore
        // keeps its folder in the list, because its link is still to be removed.
        if (installation.installed || link.exists() || link.isSymLink()) {
            folders.append(link.absolutePath());
        }
    }
    // Installations that share one Plug-ins folder name it only once.
    folders.removeDuplicates();
    return folders;
}

}  // namespace

// Codes 1 and 2 and the listed negative ones get fixed texts. Any other code, say 7, falls to the
// default, whose description carries the number.
InstallErrorTexts installErrorTexts(int exitCode) {
    switch (exitCode) {
        case 0:
            return {};
        case 1:
            return {"Some of the installation operations failed",
                    "Please make sure that no Acrobat is running and you have enough privileges "
                    "to perform the operation."};
        case 2:
            return {"Fatal error: Problems with accessing installation configuration file",
                    "Make sure you allowed Folioform full access to your computer when prompted."};
        case -1:
        case -2:
            return {"Unable to run plugins installer",
                    "Make sure you allowed Folioform administrative access to your computer, as "
                    "otherwise it can't manage Acrobat plugins."};
        case -3:
            return {"Failed to run the installer",
                    "This is an internal error. Please report it to developers."};
        default:
            return {"Unknown installation error.",
                    QString("Error code is %1. Please report this to developers.").arg(exitCode)};
    }
}

PluginsInstaller::PluginsInstaller(QString program)
    : program_(program.isEmpty() ? QCoreApplication::applicationFilePath() : std::move(program)) {}

QVariantList PluginsInstaller::illustrators() const {
    QVariantList list;
    for (const IllustratorInstallation& installation : installations_) {
        QVariantMap item;
        item.insert("name", installation.name);
        item.insert("path", installation.installLocation);
        item.insert("installed", installation.installed);
        item.insert("unavailable", unavailableReason(installation));
        list.append(item);
    }
    return list;
}

// The installation is available only when the module file for its major version exists under
// program_'s Extensions folder. A folder of that name does not count, because isFile is false for
// it.
QString PluginsInstaller::unavailableReason(const IllustratorInstallation& installation) const {
    const QString module = pluginModulePath(extensionsFolder(program_), installation.majorVersion);
    if (QFileInfo(module).isFile()) {
        return QString();
    }
    return QString("This copy of Tessaly has no plug-in for Illustrator %1 (%2 is missing).")
        .arg(releaseName(installation.majorVersion).toUpper(), QFileInfo(module).fileName());
}

void PluginsInstaller::findIllustrators() {
    // The list is replaced wholesale, so ticks that have not yet been installed are lost.
    installations_ = supportedInstallations(scanIllustratorInstallations());
    emit illustratorsChanged();
}

void PluginsInstaller::toggle(int idx, bool installed) {
    // Because toggle emits no signal, the screens keep showing their own tick state. An
    // out-of-range index, including -1, does nothing.
    if (idx >= 0 && idx < installations_.size() &&
        unavailableReason(installations_[idx]).isEmpty()) {
        installations_[idx].installed = installed;
    }
}

bool PluginsInstaller::install() {
    // Removed when this function returns, after the child has read it.
    QTemporaryFile planFile;
    if (!planFile.open()) {
        logstream(log_level::error)
            << "Can't install extensions: failed to create a temporary file";
        setErrors("Unable to install plugins.", "Please contact the developers.");
        return false;
    }
    const QString extensions = extensionsFolder(program_);
    // An installation without a module of its release is left as it is: a link made for it
    // would lead nowhere.
    QVector<IllustratorInstallation> available;
    // Unavailable installations stay out of both the plan and the folder list, so any links they
    // already have are left untouched.
    for (const IllustratorInstallation& installation : installations_) {
        if (unavailableReason(installation).isEmpty()) {
            available.append(installation);
        }
    }
    // A plan cut short by a full disk would read as an empty one, which the child carries out
    // successfully: the run would pass for a success while changing nothing.
    if (!writePlan(planFile, installationPlan(available, extensions)) || !planFile.flush()) {
        logstream(log_level::error) << "Can't install extensions: failed to write a temporary file";
        setErrors("Unable to install plugins.", "Please contact the developers.");
        return false;
    }
    const QString planPath = QDir::toNativeSeparators(planFile.fileName());
    logstream(log_level::information) << "Installation instructions stored to: " << planPath;
    logstream(log_level::information) << "Running child process with extra privileges";

    const int code = runElevated(program_, {QString("--install-plugins=\"%1\"").arg(planPath)},
                                 foldersToWrite(available));
    // The texts are set before the scan, so both changes reach the screens even when the run
    // fails. The scan's illustratorsChanged then makes the ticks show what is on disk after the
    // child has run.
    const InstallErrorTexts texts = installErrorTexts(code);
    errorTitle_ = texts.title;
    errorDescription_ = texts.description;
    findIllustrators();
    emit errorTitleChanged();
    emit errorDescriptionChanged();
    return code == 0;
}

// Used for failures before any child runs, so the list is neither changed nor scanned again.
void PluginsInstaller::setErrors(const QString& title, const QString& description) {
    errorTitle_ = title;
    errorDescription_ = description;
    emit errorTitleChanged();
    emit errorDescriptionChanged();
}
