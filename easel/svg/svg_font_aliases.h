#pragma once

// Fonts as the desktop resolves them: fontconfig's metric aliases name, for a family that is
// not installed, the families drawn to the same metrics (Arial -> Liberation Sans, Arimo or,
// through Helvetica, Nimbus Sans; Times New Roman -> Liberation Serif or Nimbus Roman;
// Bitstream Vera Sans -> DejaVu Sans). A stand-in found here sets text with the same advances.
//
// Reads fontconfig's current configuration; callable from any thread.

#include <QString>
#include <QStringList>

namespace easel::svg {

// The families fontconfig takes as metric-compatible with `family`, best first, installed or
// not, without `family` itself; empty when it knows none (the generic fallback it would also
// try, such as DejaVu Sans for any unknown family, is not one of them).
QStringList metricAliases(const QString& family);

// The foundry of the face fontconfig matches for `family` at a CSS weight and slant, when
// that face is of `family` itself; empty otherwise. Where one family comes from several
// foundries (URW's fonts as OpenType and again as Type 1, which has no kerning), this names
// the face the desktop would draw with.
QString matchedFoundry(const QString& family, int cssWeight, bool italic);

}  // namespace easel::svg
