#include "preflight.h"

#include <QImageReader>
#include <QJsonArray>

#include <algorithm>
#include <cmath>

#include "box_fit.h"
#include "cone.h"
#include "renderer.h"

namespace easel {

namespace {

// What a bleed may miss by and still count as reached: far below anything a cutter can hold.
constexpr double kBleedTolerance = 0.01;  // points

// The picture's pixel size: an embedded one's own, a linked file's as its reader says.
QSize pixelSize(const Art& art) {
    if (art.type == ArtType::Raster)
        return QSize(art.pixelWidth, art.pixelHeight);
    QImageReader reader(art.href);
    return reader.size();
}

// How far bending the label stretches it across, at most, between flat heights y0 and y1:
// each rim's circle over the circle the width is fitted to, the radius running linearly from
// the bottom edge to the top edge along the cone's side (1 for a flat label).
double worstStretch(const print::LabelCone& cone, double y0, double y1) {
    const plugin::SectorPlace& place = cone.place;
    if (place.flat)
        return 1;
    const plugin::Rect R = cone.record.label.normalised();
    const double top = place.downward ? place.innerRadius : place.outerRadius;
    const double bottom = place.downward ? place.outerRadius : place.innerRadius;
    const double fitted = plugin::fittedRadius(cone.record.params.alignment, top, bottom);
    if (!(fitted > 0) || !(R.height() > 0))
        return 1;
    auto radiusAt = [&](double y) {
        return bottom + std::clamp((y - R.y0) / R.height(), 0.0, 1.0) * (top - bottom);
    };
    return std::max(radiusAt(y0), radiusAt(y1)) / fitted;
}

// The lower of a picture's two resolutions at the size it prints: fitted into its frame by
// preserveAspectRatio, mapped by its transform, then stretched across by the bend.
double picturePpi(const Art& art, const QSize& pixels, const print::LabelCone& cone) {
    const double fw = art.frame.width(), fh = art.frame.height();
    double sx = fw / pixels.width(), sy = fh / pixels.height();  // frame units a pixel
    // Read as the renderer reads it, so that the figure is that of the picture drawn.
    if (const BoxFit fit = parseBoxFit(art.aspect); !fit.none)
        sx = sy = fit.scale(sx, sy);
    const QTransform& m = art.toDocument;
    const QRectF placed = m.mapRect(art.frame);
    const double across = std::hypot(m.m11(), m.m12()) * sx *  // points a pixel
                          worstStretch(cone, placed.top(), placed.bottom());
    const double down = std::hypot(m.m21(), m.m22()) * sy;
    return 72 / std::max(across, down);
}

void checkPictures(const Document& document, ArtId id, const print::LabelCone& cone,
                   std::vector<PreflightFinding>& out) {
    const Art* art = document.art(id);
    if (!art || art->hidden)
        return;
    if (art->type == ArtType::Raster || art->type == ArtType::Placed) {
        const QSize pixels = pixelSize(*art);
        if (pixels.isEmpty() || art->frame.isEmpty())
            return;
        const double ppi = picturePpi(*art, pixels, cone);
        if (ppi < kPrintPpi - 0.5) {
            const QString name = art->name.isEmpty() ? QStringLiteral("(unnamed)") : art->name;
            QJsonObject o{{"kind", "resolution"},
                          {"art", name},
                          {"ppi", std::round(ppi * 10) / 10},
                          {"pixels", QJsonArray{pixels.width(), pixels.height()}}};
            out.push_back({PreflightFinding::Warning,
                           QString("the picture \"%1\" (%2 x %3 pixels) prints at %4 ppi, below "
                                   "the %5 ppi print needs")
                               .arg(name)
                               .arg(pixels.width())
                               .arg(pixels.height())
                               .arg(std::lround(ppi))
                               .arg(kPrintPpi),
                           o});
        }
        return;
    }
    if (art->type == ArtType::Envelope)
        checkPictures(document, art->contents, cone, out);
    for (ArtId m : art->members)
        checkPictures(document, m, cone, out);
}

void checkBleed(const Document& document, const Art& envelope, const print::LabelCone& cone,
                double bleed, std::vector<PreflightFinding>& out) {
    bool empty = true;
    const Rect art = paintedBounds(document, envelope.contents, &empty);
    const plugin::Rect R = cone.record.label.normalised();
    const int16_t units = document.rulerUnits();
    struct Edge {
        const char* name;
        double reach;
    };
    const Edge edges[] = {{"top", empty ? 0 : art.y1 - R.y1},
                          {"bottom", empty ? 0 : R.y0 - art.y0},
                          {"left", empty ? 0 : R.x0 - art.x0},
                          {"right", empty ? 0 : art.x1 - R.x1}};
    for (const Edge& e : edges) {
        const double reach = std::max(0.0, e.reach);
        const double shortBy = bleed - reach;
        if (shortBy <= kBleedTolerance)
            continue;
        QJsonObject o{{"kind", "bleed"},
                      {"edge", e.name},
                      {"reach", print::lengthJson(reach, units)},
                      {"short", print::lengthJson(shortBy, units)}};
        out.push_back({PreflightFinding::Warning,
                       QString("the art stops %1 short of the bleed along the label's %2 edge")
                           .arg(print::describeLength(shortBy, units), e.name),
                       o});
    }
}

}  // namespace

QString PreflightFinding::line() const {
    return (level == Warning ? QStringLiteral("warning: ") : QStringLiteral("note: ")) + message;
}

std::vector<PreflightFinding> preflightLabel(const Document& document, ArtId envelope,
                                             const print::LabelCone& cone, double bleed) {
    std::vector<PreflightFinding> out;
    const Art* e = document.art(envelope);
    if (!e || e->type != ArtType::Envelope)
        return out;
    checkPictures(document, e->contents, cone, out);
    if (bleed > 0)
        checkBleed(document, *e, cone, bleed, out);
    return out;
}

std::vector<PreflightFinding> preflightOverlap(const print::LabelCone& cone, int16_t rulerUnits,
                                              double seamOverlap) {
    const double overlap = cone.figures.overlap - seamOverlap;
    if (!cone.figures.overlaps ||
        !plugin::wrapOverlaps(cone.figures.circumference + overlap, cone.figures.circumference))
        return {};
    return {
        {PreflightFinding::Warning,
         QString("the wrapped label overlaps itself by %1")
             .arg(print::describeLength(overlap, rulerUnits)),
         QJsonObject{{"kind", "overlap"}, {"overlap", print::lengthJson(overlap, rulerUnits)}}}};
}

std::vector<PreflightFinding> preflightNewLabels(const Document& document,
                                                 const std::set<ArtId>& before) {
    std::vector<PreflightFinding> warnings, notes;
    for (ArtId id : print::labelEnvelopes(document)) {
        if (before.count(id))
            continue;
        const std::optional<print::LabelCone> cone = print::labelCone(document, id);
        if (!cone)
            continue;
        for (PreflightFinding& f : preflightOverlap(*cone, document.rulerUnits()))
            warnings.push_back(std::move(f));
        for (PreflightFinding& f : preflightLabel(document, id, *cone, 0))
            warnings.push_back(std::move(f));
        for (PreflightFinding& f : preflightNotes(document, id, {}))
            notes.push_back(std::move(f));
    }
    for (PreflightFinding& f : notes)
        warnings.push_back(std::move(f));
    return warnings;
}

QJsonObject preflightReport(const std::vector<PreflightFinding>& findings) {
    // "warnings" and "count" mean what they meant before notes existed, so that a reader that
    // takes a count of 0 for a clean label still may; notes are a list of their own.
    QJsonArray warnings, notes;
    for (const PreflightFinding& f : findings) {
        QJsonObject o = f.json;
        o.insert("level", f.isWarning() ? "warning" : "note");
        o.insert("message", f.message);
        (f.isWarning() ? warnings : notes).append(o);
    }
    return QJsonObject{{"warnings", warnings}, {"count", warnings.size()}, {"notes", notes}};
}

}  // namespace easel
