/*
 * Turns a label envelope's recorded cone into pieces for print and cut. labelCone decodes and
 * checks the record. addCutLine puts the sector's outline on its own layer. addBleed wraps the
 * envelope in a clipped group. For a bent label the envelope's mesh is first laid again through
 * HingedMap: the label's own area keeps its polar map, and the side margins bend as straight
 * strips. The contents are widened with a helper rectangle so that mesh grid lines fall on the
 * label's edges. The rest formats lengths and the sector's figures as text and JSON in the
 * document's ruler units.
 */
#include "label_print.h"

#include <QJsonValue>

#include <algorithm>
#include <cmath>

#include "print_length.h"

namespace easel::print {

namespace {

using plugin::Outline;
using plugin::Point;

constexpr double kCutLineWidth = 0.25;
// The longest arc a patch of the bleed's mesh spans: its cubic then stays within a few
// millionths of the radius of the circle.
constexpr double kPatchAngle = 0.05;
// The number of mesh rows over the contents' height.
constexpr int kBleedRows = 8;

QPointF qt(const Point& p) {
    return {p.x, p.y};
}

// A closed outline as the anchors of a closed path.
std::vector<Anchor> anchorsOf(const Outline& o) {
    std::vector<Anchor> anchors;
    const int n = o.curves();
    for (int c = 0; c < n; ++c) {
        Anchor a;
        a.p = qt(o.points[3 * c]);
        a.out = qt(o.points[3 * c + 1]);
        // The points hold three per curve (anchor, out handle, in handle of the next anchor), so
        // an anchor's in handle is the point just before it, and the first anchor's wraps to the
        // last point. With n = 2 that is points[5] for anchor 0 and points[2] for anchor 1.
        a.in = qt(o.points[c == 0 ? 3 * n - 1 : 3 * c - 1]);
        a.corner = true;
        anchors.push_back(a);
    }
    return anchors;
}

Art closedPath(const Outline& o) {
    Art path;
    path.type = ArtType::Path;
    path.anchors = anchorsOf(o);
    path.closed = true;
    return path;
}

// The bent place of a flat point of the envelope's contents, with the label's edges as hinges:
// inside the label's width the polar map of the modifiers (angle in proportion to x, radius
// to y); beyond a side edge the point keeps its distance from that edge, measured square to
// it, so that the margin bends as a strip and not as a fan.
class HingedMap {
public:
    // Radius gained per unit of flat y. With outer radius 300, inner 200 and a label 100 high,
    // this is 1.
    explicit HingedMap(const LabelCone& cone) : place_(cone.place), R_(cone.record.label) {
        radiusPerY_ = (place_.outerRadius - place_.innerRadius) / R_.height();
    }

    double radius(double y) const {
        // Downward, the label's bottom edge (y0) sits on the outer radius and the radius shrinks
        // going up. Otherwise the bottom edge sits on the inner radius.
        return place_.downward ? place_.outerRadius - (y - R_.y0) * radiusPerY_
                               : place_.innerRadius + (y - R_.y0) * radiusPerY_;
    }
    double angle(double x) const {
        // The angle is proportional to the offset from the label's centre line. With width 100 and
        // angle 1 rad, x = centre + 25 gives 0.25 rad. The clamp holds margin points at the edge's
        // angle so that the hinge offset below takes over.
        const double a = (x - (R_.x0 + R_.x1) / 2) * place_.angle / R_.width();
        return std::clamp(a, -place_.angle / 2, place_.angle / 2);
    }
    bool insideWidth(double x) const { return x >= R_.x0 && x <= R_.x1; }

    QPointF map(double x, double y) const {
        const double r = radius(y);
        const double a = angle(x);
        // Local coordinates with the apex as origin and the sector's centre line as the y axis, so
        // a = 0 gives (0, r).
        double lx = r * std::sin(a), ly = r * std::cos(a);
        if (x < R_.x0) {
            const double d = R_.x0 - x;
            // (-cos a, sin a) is perpendicular to the radial direction (sin a, cos a), so the
            // point moves d away from the straight edge, square to it.
            lx -= d * std::cos(a);
            ly += d * std::sin(a);
        } else if (x > R_.x1) {
            const double d = x - R_.x1;
            lx += d * std::cos(a);
            ly -= d * std::sin(a);
        }
        return page(lx, ly);
    }

    // The direction of increasing x along a row inside the label's width, scaled to the
    // radius: the derivative of the map by the angle.
    QPointF arcDerivative(double x, double y) const {
        const double r = radius(y), a = angle(x);
        return pageVector(r * std::cos(a), -r * std::sin(a));
    }

private:
    QPointF page(double lx, double ly) const {
        return {place_.apex.x + lx, place_.apex.y + (place_.downward ? -ly : ly)};
    }
    QPointF pageVector(double lx, double ly) const { return {lx, place_.downward ? -ly : ly}; }

    // A reference into the cone passed in, so the map must not outlive that LabelCone.
    const plugin::SectorPlace& place_;
    Rect R_;
    double radiusPerY_ = 0;
};

QPointF third(const QPointF& a, const QPointF& b) {
    return a + (b - a) / 3.0;
}

// Makes the envelope's contents reach `wanted` sideways with an unpainted rectangle, so that
// the mesh's columns (equal in width over the contents' extent) can fall on the label's
// edges. Returns the contents' extent afterwards.
Rect widenContents(Document& doc, Art& envelope, const Rect& current, const Rect& wanted) {
    // Only the sideways extent matters; y is left as the contents have it.
    if (wanted.x0 >= current.x0 && wanted.x1 <= current.x1)
        return current;
    ArtId contents = envelope.contents;
    // A helper can only sit beside the contents inside a container, so a lone piece of art is
    // first wrapped in a new group, which becomes the envelope's contents.
    if (const Art* c = doc.art(contents); !c || !c->isContainer()) {
        Art group;
        group.type = ArtType::Group;
        const ArtId g = doc.createArt(group);
        doc.attach(contents, g);
        doc.art(g)->parent = envelope.id;
        envelope.contents = g;
        contents = g;
    }
    Art helper;
    helper.type = ArtType::Path;
    helper.name = QStringLiteral("Bleed Boundaries Helper");
    helper.closed = true;
    // Each handle sits on its anchor, so every side of the rectangle is straight.
    for (const QPointF& p : {QPointF(wanted.x0, wanted.y0), QPointF(wanted.x1, wanted.y0),
                             QPointF(wanted.x1, wanted.y1), QPointF(wanted.x0, wanted.y1)})
        helper.anchors.push_back(Anchor{p, p, p, true});
    doc.addArt(contents, helper, 0);
    return doc.bounds(contents);
}

// Lays the envelope's mesh again through the hinged map, with grid lines on the label's side
// edges.
void layHingedMesh(Document& doc, ArtId envelopeId, const LabelCone& cone) {
    Art* envelope = doc.art(envelopeId);
    Art* meshArt = envelope ? doc.art(envelope->meshArt) : nullptr;
    if (!meshArt)
        return;
    const Rect R = cone.record.label;
    const Rect current = doc.bounds(envelope->contents);
    // At least 16 columns across the label, and more so that no column spans more than
    // kPatchAngle. An angle of 1.2 rad gives ceil(24) = 24 columns.
    const int labelColumns =
        std::max(16, static_cast<int>(std::ceil(cone.place.angle / kPatchAngle)));
    const double width = R.width() / labelColumns;
    auto columnsFor = [&](double margin) {
        // Margin columns have the label columns' width, rounded up to cover the margin. The 1e-9
        // keeps an exact multiple from gaining a column through rounding, so a margin of exactly 2
        // widths gives 2.
        return std::max(0, static_cast<int>(std::ceil(margin / width - 1e-9)));
    };
    const int left = columnsFor(R.x0 - current.x0), right = columnsFor(current.x1 - R.x1);
    // Starting whole column widths left of R.x0 puts grid line `left` exactly on R.x0 and grid
    // line `left + labelColumns` on R.x1.
    const Rect wanted{R.x0 - left * width, current.y0, R.x1 + right * width, current.y1};
    const Rect domain = widenContents(doc, *envelope, current, wanted);
    // Looked up again from the envelope's id after widenContents has added art.
    meshArt = doc.art(doc.art(envelopeId)->meshArt);

    const int columns = left + labelColumns + right;
    Mesh mesh = Mesh::rectangle(domain);
    while (mesh.columns() < columns)
        mesh.insertU(mesh.columns() - 0.5);
    while (mesh.rows() < kBleedRows)
        mesh.insertV(mesh.rows() - 0.5);

    const HingedMap map(cone);
    // The last grid line takes domain.x1 itself, so the mesh's edge matches the contents' extent
    // whatever the sum of widths gives.
    auto xOf = [&](int i) { return i == columns ? domain.x1 : domain.x0 + i * width; };
    auto yOf = [&](int j) { return domain.y0 + domain.height() * j / kBleedRows; };
    // 4/3·tan(θ/4) is the handle length, as a fraction of the radius, of a cubic that follows a
    // circular arc of angle θ; here θ is the angle one column spans. At θ = 0.05 this gives about
    // 0.0167.
    const double k = 4.0 / 3.0 * std::tan(width * cone.place.angle / R.width() / 4);
    for (int j = 0; j <= kBleedRows; ++j) {
        for (int i = 0; i <= columns; ++i) {
            const double x = xOf(i), y = yOf(j);
            MeshVertex& v = mesh.vertex(i, j);
            v.p = map.map(x, y);
            // Handles start on the vertex, so a side at the mesh's border, which the loop skips,
            // keeps zero-length handles.
            v.tangent.fill(v.p);
            for (int side : {-1, 1}) {
                const int n = i + side;
                if (n < 0 || n > columns)
                    continue;
                const QPointF neighbour = map.map(xOf(n), y);
                // A side inside the label's width is an arc; in the margins a straight line.
                const bool arc = map.insideWidth(x) && map.insideWidth(xOf(n));
                // Handle 0 points toward +x and handle 1 toward -x; the arc handle is the
                // derivative by angle, scaled by k and signed by the side.
                v.tangent[side > 0 ? 0 : 1] =
                    arc ? v.p + map.arcDerivative(x, y) * (k * side) : third(v.p, neighbour);
            }
            if (j < kBleedRows)
                v.tangent[2] = third(v.p, map.map(x, yOf(j + 1)));
            if (j > 0)
                v.tangent[3] = third(v.p, map.map(x, yOf(j - 1)));
        }
    }
    meshArt->mesh = mesh;
}

QString number(double v) {
    return QString::number(v, 'f', 2);
}

}  // namespace

// When the unit's short name is "pt", the second insert overwrites the first and the object has a
// single key.
QJsonObject lengthJson(double points, int16_t rulerUnits) {
    QJsonObject o;
    const QString unit = rulerUnitShortName(rulerUnits);
    o.insert(unit, points / pointsPerRulerUnit(rulerUnits));
    o.insert(QStringLiteral("pt"), points);
    return o;
}

std::set<ArtId> labelEnvelopes(const Document& document) {
    std::set<ArtId> found;
    document.walk([&](const Art& a) {
        // Matched by type and name alone; whether a cone record is present is left to labelCone.
        if (a.type == ArtType::Envelope && a.name == QLatin1String("Tessaly"))
            found.insert(a.id);
        return true;
    });
    return found;
}

// Cones are gathered first so that no undo step is opened when there is nothing to add. New
// envelopes without a usable record are skipped.
int addCutLinesToNewLabels(Document& document, const std::set<ArtId>& before) {
    std::vector<LabelCone> cones;
    for (ArtId id : labelEnvelopes(document))
        if (!before.count(id))
            if (const std::optional<LabelCone> cone = labelCone(document, id))
                cones.push_back(*cone);
    if (cones.empty())
        return 0;
    // The begin/end pair makes all the cut lines a single undo step.
    document.beginCommand();
    for (const LabelCone& cone : cones)
        addCutLine(document, cone);
    document.endCommand();
    return static_cast<int>(cones.size());
}

std::optional<LabelCone> labelCone(const Document& document, ArtId envelope) {
    const Art* a = document.art(envelope);
    if (!a || a->type != ArtType::Envelope)
        return std::nullopt;
    const std::optional<plugin::ConeRecord> record =
        plugin::decodeConeRecord(a->note.toStdString());
    if (!record)
        return std::nullopt;
    // placeSector and sectorFigures throw plugin::Exception when the geometry refuses the record's
    // cone; that becomes no cone.
    try {
        LabelCone cone;
        cone.record = *record;
        cone.place = plugin::placeSector(record->params, record->label);
        cone.figures =
            plugin::sectorFigures(record->label.width(), record->label.height(), record->params);
        return cone;
    } catch (const plugin::Exception&) {
        return std::nullopt;
    }
}

Art outlinePath(const plugin::Outline& outline) {
    return closedPath(outline);
}

void layBentMesh(Document& document, ArtId envelope, const LabelCone& cone) {
    if (!cone.place.flat) {
        layHingedMesh(document, envelope, cone);
        return;
    }
    // A cylinder's label is not bent at all: the mesh leaves its contents where they are.
    Art* e = document.art(envelope);
    Art* meshArt = e ? document.art(e->meshArt) : nullptr;
    bool empty = true;
    // With empty contents the mesh is left as it was.
    const Rect domain = meshArt ? document.bounds(e->contents, &empty) : Rect{};
    if (!empty)
        meshArt->mesh = Mesh::rectangle(domain);
}

ArtId addCutLine(Document& document, const LabelCone& cone) {
    return addCutLine(document, plugin::sectorOutline(cone.place));
}

ArtId addCutLine(Document& document, const plugin::Outline& outline) {
    const LayerId layerId = document.addLayer(kCutLayerName);
    // A new layer goes in front of all others, where the cutter looks for it.
    const Layer* layer = document.layer(layerId);
    Art path = closedPath(outline);
    path.name = kCutLayerName;
    path.style.fillPaint = false;
    path.style.fill.kind = plugin::host::ColorKind::None;
    path.style.strokePaint = true;
    path.style.stroke = {plugin::host::ColorKind::Rgb, 1, 0, 1};
    path.style.strokeWidth = kCutLineWidth;
    return document.addArt(layer->group, path);
}

ArtId addBleed(Document& document, ArtId envelope, const LabelCone& cone, double length) {
    return addBleed(document, envelope, cone, plugin::sectorOutline(cone.place, length));
}

ArtId addBleed(Document& document, ArtId envelope, const LabelCone& cone,
               const plugin::Outline& clipOutline) {
    // Only a bent label's mesh is laid again; a flat one keeps its mesh.
    if (!cone.place.flat)
        layHingedMesh(document, envelope, cone);

    const Art* e = document.art(envelope);
    const ArtId parent = e->parent;
    const int index = document.indexInParent(envelope);
    Art group;
    group.type = ArtType::Group;
    group.clipped = true;
    group.name = QStringLiteral("Bleed");
    // The group takes the envelope's place in its parent, so the stacking order is kept, and then
    // the envelope moves inside it.
    const ArtId g = document.addArt(parent, group, index);
    document.attach(envelope, g);
    Art clip = closedPath(clipOutline);
    clip.name = QStringLiteral("Bleed Outline");
    clip.clipping = true;
    // The clipping path goes in at index 0 of the group, ahead of the envelope.
    document.addArt(g, clip, 0);
    return g;
}

QString describeLength(double points, int16_t rulerUnits) {
    const QString unit = rulerUnitShortName(rulerUnits);
    if (unit == QLatin1String("pt"))
        return number(points) + " pt";
    return QString("%1 %2 (%3 pt)")
        .arg(number(points / pointsPerRulerUnit(rulerUnits)), unit, number(points));
}

QStringList dimensionsText(const plugin::SectorFigures& f, int16_t units) {
    QStringList lines;
    if (f.flat) {
        lines << "a cylinder's label: a plain rectangle, no arcs";
    } else {
        lines << "outer radius " + describeLength(f.outerRadius, units);
        lines << "inner radius " + describeLength(f.innerRadius, units);
        // The figures hold the angle in radians.
        lines << QString("angle %1 degrees").arg(number(f.angle * 180 / plugin::kPi));
        lines << "chord " + describeLength(f.chord, units);
    }
    lines << QString("bounding box %1 x %2")
                 .arg(describeLength(f.boxWidth, units), describeLength(f.boxHeight, units));
    lines << "slant height " + describeLength(f.slantHeight, units);
    lines << "vertical height " + describeLength(f.verticalHeight, units);
    lines << "fitted circumference " + describeLength(f.circumference, units);
    if (f.overlaps)
        lines << "overlap " + describeLength(f.overlap, units);
    return lines;
}

QJsonObject dimensionsJson(const plugin::SectorFigures& f, int16_t units) {
    QJsonObject o;
    o.insert("unit", rulerUnitShortName(units));
    o.insert("flat", f.flat);
    o.insert("angle", f.angle * 180 / plugin::kPi);
    // The radii are left out for a flat label, as in the text form, but its angle is still given.
    if (!f.flat) {
        o.insert("outerRadius", lengthJson(f.outerRadius, units));
        o.insert("innerRadius", lengthJson(f.innerRadius, units));
    }
    o.insert("chord", lengthJson(f.chord, units));
    o.insert("width", lengthJson(f.boxWidth, units));
    o.insert("height", lengthJson(f.boxHeight, units));
    o.insert("slantHeight", lengthJson(f.slantHeight, units));
    o.insert("verticalHeight", lengthJson(f.verticalHeight, units));
    o.insert("circumference", lengthJson(f.circumference, units));
    o.insert("overlaps", f.overlaps);
    if (f.overlaps)
        o.insert("overlap", lengthJson(f.overlap, units));
    return o;
}

ArtId topLevelArt(const Document& document, ArtId id) {
    // Climbs parents until the parent is itself parentless, taking that to be a layer's own group.
    // An id that is missing, or whose parent is missing, comes back unchanged.
    for (;;) {
        const Art* art = document.art(id);
        const Art* parent = art ? document.art(art->parent) : nullptr;
        if (!parent || parent->parent == kNoArt)
            return id;
        id = art->parent;
    }
}

}  // namespace easel::print
