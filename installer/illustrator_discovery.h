#pragma once

// Finding the Illustrator installations of this machine: the uninstall entries of the
// registry whose display name holds "Adobe" and "Illustrator", plus the default folders of
// the two oldest supported releases when the registry lists neither.
//
// Reads the registry and the file system and logs every entry it looks at; reports nothing
// otherwise: unusable entries are skipped with a warning in the log.

#include <QVector>

#include "illustrator_installation.h"

// Every installation found, in the order found: not filtered by version, not sorted, and an
// installation listed under both uninstall roots appears twice. `installed` tells whether
// something exists at the plug-in link path (a link counts only when its target exists).
QVector<IllustratorInstallation> scanIllustratorInstallations();

// The installations the plug-in supports (major versions 16 to 25), newest first.
QVector<IllustratorInstallation> supportedInstallations(QVector<IllustratorInstallation> found);
