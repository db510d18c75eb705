#pragma once

// The installation plan: what the installer child is to do, one entry per Illustrator
// installation, each a map of
//   "symlink"  the plug-in link path in the installation's Plug-ins folder (text)
//   "target"   the plug-in module the link points at (text; absent in an uninstall plan)
//   "enabled"  true: the link must exist afterwards; false: it must not (boolean)
//
// The installer window writes the plan to a file with QDataStream, and the child, which may
// run with more rights than the user, reads it back. The child treats the file as outside
// input: it runs only entries that name the plug-in link of an installation it finds itself
// and, to create a link, the module of that installation's release in its own Extensions
// folder. Everything else is refused, logged and counted as a failure.

#include <QIODevice>
#include <QVariantList>
#include <QVector>

#include "illustrator_installation.h"

// One entry per installation, in order: its link to the module of its release in
// `extensions`, enabled as its `installed` flag says.
QVariantList installationPlan(const QVector<IllustratorInstallation>& installations,
                              const QString& extensions);

// Writes `plan` to `device` (open for writing). Returns false when the device refused data.
bool writePlan(QIODevice& device, const QVariantList& plan);

// Reads a plan from `device` (open for reading). Content that is not a plan written by
// writePlan (an empty, cut or damaged file) reads as an empty plan; the size a damaged file
// claims is never trusted.
QVariantList readPlan(QIODevice& device);

// What a plan may touch: the plug-in links of `installations`, each pointing at the module of
// its release in `extensions`.
struct PlanScope {
    QVector<IllustratorInstallation> installations;
    QString extensions;
};

// Runs `plan` within `scope`, logging every step: creates the enabled links (replacing what is
// there) and removes the disabled ones. A failed or refused entry is logged and counted, and
// the remaining entries still run. Returns 0 when every entry succeeded, otherwise 1.
int runPlan(const QVariantList& plan, const PlanScope& scope);
