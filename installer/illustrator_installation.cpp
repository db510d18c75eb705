/*
 * Maps each supported major version to the release name used in module file names, and builds and
 * recognises paths from it. isPluginModuleName loops over the same 16–25 range that the switch
 * covers, so a file named for any other version never matches.
 */
#include "illustrator_installation.h"

#include <QDir>
#include <QFileInfo>

QString releaseName(int majorVersion) {
    switch (majorVersion) {
        case 16:
            return "cs6";
        case 17:
            return "cc";
        case 18:
            return "2014";
        case 19:
            return "2015";
        case 20:
            return "2015.3";
        case 21:
            return "2017";
        case 22:
            return "2018";
        case 23:
            return "2019";
        case 24:
            return "2020";
        case 25:
            return "2021";
        default:
            return QString();
    }
}

// Example: "C:/App/tessaly.exe" becomes "C:/App/Extensions/", which is then absolute with no
// trailing separator: "C:\App\Extensions" on Windows.
QString extensionsFolder(const QString& programPath) {
    // QDir drops the trailing separator while making the folder absolute.
    return QDir::toNativeSeparators(
        QDir(QFileInfo(programPath).absolutePath() + "/Extensions/").absolutePath());
}

// Example: "C:\App\Extensions" and 17 give "C:\App\Extensions\tessaly-cc.aip"; version 30 would
// give "tessaly-.aip".
QString pluginModulePath(const QString& extensions, int majorVersion) {
    return QDir::toNativeSeparators(
        QString("%1/tessaly-%2.aip").arg(extensions, releaseName(majorVersion)));
}

bool isPluginModuleName(const QString& target) {
    // Converting to '/' first lets fileName split a backslash path on every platform.
    const QString name = QFileInfo(QDir::fromNativeSeparators(target)).fileName();
    for (int major = 16; major <= 25; ++major) {
        if (name == QString("tessaly-%1.aip").arg(releaseName(major))) {
            return true;
        }
    }
    return false;
}
