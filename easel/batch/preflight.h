#pragma once

// What a print shop's preflight would find wrong with a committed label before it is printed:
// pictures too coarse for their printed size, and edges where the art stops short of the bleed.
// Each finding is a warning said on standard error, listed in the --preflight report, and
// refused by --strict.

#include <QJsonObject>
#include <QString>

#include <vector>

#include "document.h"
#include "label_print.h"

namespace easel {

// The resolution a picture needs at its printed size.
constexpr double kPrintPpi = 300;

struct PreflightWarning {
    QString message;   // for people, without "warning: "
    QJsonObject json;  // "kind" and its figures
};

// Checks the art the label `envelope` bends (on the calling thread; the document is only
// read). A picture's resolution is taken at its printed size: its size in the flat label,
// stretched across as far as the bend stretches the label where the picture lies (nested
// envelopes inside the label are not counted). `bleed` (points, 0 for none) is what each
// edge's art must reach beyond the label.
std::vector<PreflightWarning> preflightLabel(const Document& document, ArtId envelope,
                                             const print::LabelCone& cone, double bleed);

// The report --preflight writes: {"warnings": [...], "count": N}.
QJsonObject preflightReport(const std::vector<PreflightWarning>& warnings);

}  // namespace easel
