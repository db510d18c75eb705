#pragma once

// The renderer's walk in parts, for threads that share one job: measuring runs of the pieces
// of some art, and drawing bands of one picture.

#include <QRect>
#include <QTransform>

#include <cmath>
#include <optional>
#include <unordered_map>
#include <vector>

#include "document.h"

class QPainter;

namespace easel {

class BentOutlines;

// How much a transform scales lengths, on the mean over directions.
inline double linearScale(const QTransform& t) {
    return std::sqrt(std::abs(t.m11() * t.m22() - t.m12() * t.m21()));
}

// The bounds of the contents of envelopes (nothing when they are empty), worked out once for
// every thread instead of by each.
using EnvelopeBounds = std::unordered_map<ArtId, std::optional<Rect>>;
EnvelopeBounds envelopeBounds(const Document& document);

// The document's art by id, looked up in a table rather than its tree, for walks that every
// thread makes over all of it.
class ArtTable {
public:
    explicit ArtTable(const Document& document);
    const Art* art(ArtId id) const { return id < table_.size() ? table_[id] : document_.art(id); }

private:
    const Document& document_;
    std::vector<const Art*> table_;
};

// One run of a walk over the art `id`, or over every printed layer when `id` is kNoArt.
struct WalkRun {
    ArtId id = kNoArt;
    long first = 0;  // the pieces first .. end - 1 in paint order
    long end = -1;   // -1: to the last
    const EnvelopeBounds* envelopes = nullptr;
    const ArtTable* table = nullptr;
};

// The pieces of the walk, counted as drawing counts them (a group drawn as one layer is one).
long countWalkPieces(const Document& document, ArtId id);

// paintedBounds of the run's pieces alone, bent to the tolerance of `outlines` and kept there;
// nothing when they paint nothing. With `bendOnly` nothing is measured: the outlines are only
// filled.
std::optional<Rect> measureRun(const Document& document, const WalkRun& run, BentOutlines& outlines,
                               bool bendOnly = false);

// paintedBounds with `outlines`, its runs measured on all cores: the same bounds, and the same
// outlines kept, as measuring on one thread.
Rect paintedBoundsInParallel(const Document& document, ArtId id, bool* empty,
                             BentOutlines& outlines);

// renderDocument into a band of rows of a picture: the painter's device holds the band's rows
// alone, its transform puts the document where the whole picture has it less the rows above.
// Pieces that cannot reach the band are passed over.
void renderBand(const Document& document, QPainter& painter, BentOutlines* outlines,
                const WalkRun& walk);
}  // namespace easel
