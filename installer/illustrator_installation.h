#pragma once

// One Illustrator installation found on this machine, and the releases the plug-in supports.

#include <QString>

struct IllustratorInstallation {
    QString name;             // the uninstall entry's display name, or a default location's
    int majorVersion = 0;     // from the display version's first number
    QString installLocation;  // the folder holding the Plug-ins folder
    QString pluginLinkPath;   // <installLocation>/Plug-ins/tessaly.aip, native separators
    bool installed = false;   // at scan time: something exists there; later the user's tick
};

// The release name that picks the plug-in module for `majorVersion` ("cs6" for 16 up to
// "2021" for 25); empty for a version the plug-in does not support.
QString releaseName(int majorVersion);

// The application's folder of plug-in modules, absolute and in native separators, for the
// program at `programPath`.
QString extensionsFolder(const QString& programPath);

// The plug-in module for `majorVersion` in `extensions`: <extensions>/tessaly-<release>.aip in
// native separators. Only meaningful for a supported version.
QString pluginModulePath(const QString& extensions, int majorVersion);

// True when `target` names one of our plug-in modules: a file named tessaly-<release>.aip of a
// supported release, in whatever folder.
bool isPluginModuleName(const QString& target);
