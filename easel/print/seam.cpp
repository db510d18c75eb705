#include "seam.h"

#include <algorithm>
#include <cmath>

#include "outline_builder.h"
#include "print_length.h"

namespace easel::print {

namespace {

using plugin::Outline;
using plugin::Point;

// The art left of the seam reaches this far into the overlap, under the copy, so that the
// edges of the two clips never leave a hairline of bare stock between them when antialiased.
constexpr double kJoin = 0.25;
// The sector's own outline builder: a flat place's apex is the page's origin, upward, so the
// same builder serves a cylinder's label.
using Builder = plugin::OutlineBuilder;

Point plus(const Point& a, const Point& b, double k) {
    return {a.x + b.x * k, a.y + b.y * k};
}

// How the outline leaves the sector: the arcs grown by `radial`, the left straight edge moved
// out by `left`, and a flap `flap` wide beyond the right straight edge.
struct Sides {
    double radial = 0;
    double left = 0;
    double flap = 0;
};

// The corners of the right straight edge (outer, inner) and the flap's outward direction.
struct RightEdge {
    Point outer, inner, out;
};

RightEdge rightEdge(const plugin::SectorPlace& place, double radial) {
    if (place.flat) {
        const Rect r = place.label.normalised();
        return {{r.x1, r.y1 + radial}, {r.x1, r.y0 - radial}, {1, 0}};
    }
    const double h = place.angle / 2;
    return {Builder::polar(place.outerRadius + radial, h),
            Builder::polar(place.innerRadius - radial, h),
            {std::cos(h), -std::sin(h)}};
}

Outline rectangleShape(const plugin::SectorPlace& place, const Sides& s) {
    const Rect r = place.label.normalised();
    const double x0 = r.x0 - s.left, y0 = r.y0 - s.radial, x1 = r.x1, y1 = r.y1 + s.radial;
    Builder b(place);
    b.moveTo({x0, y1});
    b.lineTo({x1, y1});
    if (s.flap > 0) {
        b.lineTo({x1 + s.flap, y1});
        b.lineTo({x1 + s.flap, y0});
    }
    for (const Point& to : {Point{x1, y0}, Point{x0, y0}, Point{x0, y1}})
        b.lineTo(to);
    return b.take();
}

// The sector's outline shaped as `s` says; the right straight edge stays where it is.
Outline shapedOutline(const plugin::SectorPlace& place, const Sides& s) {
    if (place.flat)
        return rectangleShape(place, s);
    const double h = place.angle / 2, L = s.left;
    // Where the left edge moved out by L meets the circle of `radius`: beyond the edge's angle
    // by atan(L / distance along the edge).
    auto spread = [&](double radius) { return std::atan2(L, std::sqrt(radius * radius - L * L)); };
    const RightEdge right = rightEdge(place, s.radial);
    const double outer = place.outerRadius + s.radial, inner = place.innerRadius - s.radial;

    Builder b(place);
    const Point start = Builder::polar(outer, -h - spread(outer));
    b.moveTo(start);
    b.arcTo(outer, -h - spread(outer), h);
    if (s.flap > 0) {
        b.lineTo(plus(right.outer, right.out, s.flap));
        b.lineTo(plus(right.inner, right.out, s.flap));
    }
    if (inner > L) {
        b.lineTo(right.inner);
        b.arcTo(inner, h, -h - spread(inner));
    } else {
        // The inner arc has shrunk to nothing: the moved left edge meets the right edge.
        b.lineTo({-L / (2 * std::cos(h)), -L / (2 * std::sin(h))});
    }
    b.lineTo(start);
    return b.take();
}

void shift(QPointF& p, double dx) {
    p.rx() += dx;
}

// A copy of `source` and everything in it, moved `dx` to the right, belonging to nothing.
ArtId copyShifted(Document& doc, ArtId source, double dx) {
    const Art* a = doc.art(source);
    if (!a)
        return kNoArt;
    Art proto = *a;
    proto.selected = false;
    for (Anchor& anchor : proto.anchors) {
        shift(anchor.p, dx);
        shift(anchor.in, dx);
        shift(anchor.out, dx);
    }
    const QTransform move = QTransform::fromTranslate(dx, 0);
    proto.toDocument = proto.toDocument * move;
    for (Gradient* g : {&proto.paints.fill, &proto.paints.stroke})
        g->toDocument = g->toDocument * move;
    for (int j = 0; j <= proto.mesh.rows() && proto.mesh.columns() > 0; ++j) {
        for (int i = 0; i <= proto.mesh.columns(); ++i) {
            MeshVertex& v = proto.mesh.vertex(i, j);
            shift(v.p, dx);
            for (QPointF& t : v.tangent)
                shift(t, dx);
        }
    }
    const std::vector<ArtId> members = a->members;
    const ArtId contents = a->contents, meshArt = a->meshArt;
    const ArtId copy = doc.createArt(proto);
    for (ArtId m : members)
        if (const ArtId c = copyShifted(doc, m, dx); c != kNoArt)
            doc.attach(c, copy);
    if (proto.type == ArtType::Envelope) {
        // An envelope's parts belong to it without being its members.
        const ArtId c = copyShifted(doc, contents, dx), m = copyShifted(doc, meshArt, dx);
        Art* e = doc.art(copy);
        e->contents = c;
        e->meshArt = m;
        for (ArtId part : {c, m})
            if (Art* p = doc.art(part))
                p->parent = copy;
    }
    return copy;
}

Art rectanglePath(const Rect& r) {
    Art path;
    path.type = ArtType::Path;
    path.closed = true;
    for (const QPointF& p :
         {QPointF(r.x0, r.y0), QPointF(r.x1, r.y0), QPointF(r.x1, r.y1), QPointF(r.x0, r.y1)})
        path.anchors.push_back(Anchor{p, p, p, true});
    return path;
}

// A group clipped to `clip` that holds `art`.
ArtId clippedGroup(Document& doc, const QString& name, const Rect& clip, ArtId art) {
    Art group;
    group.type = ArtType::Group;
    group.clipped = true;
    group.name = name;
    const ArtId g = doc.createArt(group);
    Art path = rectanglePath(clip);
    path.clipping = true;
    doc.addArt(g, path);
    doc.attach(art, g);
    return g;
}

// A non-printing, locked layer of guides, each an outline stroked in `colour`.
LayerId guideLayer(Document& doc, const QString& name) {
    const LayerId id = doc.addLayer(name);
    doc.layer(id)->editable = false;
    doc.layer(id)->printed = false;
    return id;
}

ArtId addGuide(Document& doc, LayerId layer, Art outline, const QString& name,
               const plugin::host::Color& colour) {
    outline.name = name;
    outline.style.fillPaint = false;
    outline.style.fill.kind = plugin::host::ColorKind::None;
    outline.style.strokePaint = true;
    outline.style.stroke = colour;
    outline.style.strokeWidth = 0.5;
    outline.paints.dashes = {3, 2};
    return doc.addArt(doc.layer(layer)->group, outline);
}

const plugin::host::Color kOverlapColour{plugin::host::ColorKind::Rgb, 0.91, 0.3, 0.24};
const plugin::host::Color kGlueColour{plugin::host::ColorKind::Rgb, 0.2, 0.6, 0.2};

}  // namespace

bool checkSeamFits(const Seam& seam, double labelWidth, int16_t units, QString* error) {
    for (const auto& [option, length] :
         {std::pair{"--overlap", seam.overlap}, std::pair{"--glue-flap", seam.flap}}) {
        if (length > kMaxSeamLength + 1e-9) {
            *error = QString("%1 must be at most %2, not %3")
                         .arg(option, describeLength(kMaxSeamLength, units),
                              describeLength(length, units));
            return false;
        }
    }
    if (seam.overlap >= labelWidth) {
        *error = QString(
                     "--overlap repeats the art from the label's other end, so it must be "
                     "shorter than the label, %1, not %2")
                     .arg(describeLength(labelWidth, units), describeLength(seam.overlap, units));
        return false;
    }
    return true;
}

LabelCone addOverlap(Document& document, ArtId envelope, const LabelCone& cone, double overlap) {
    const Rect R = cone.record.label.normalised();
    const ArtId original = document.art(envelope)->contents;
    bool empty = true;
    const Rect art = document.bounds(original, &empty);
    const double y0 = empty ? R.y0 : std::min(art.y0, R.y0);
    const double y1 = empty ? R.y1 : std::max(art.y1, R.y1);
    const double x0 = empty ? R.x0 : std::min(art.x0, R.x0);
    // Art the designer drew beyond the label's end (bleed) goes on beyond the overlap's end.
    const double reach = empty ? 0 : std::max(0.0, art.x1 - R.x1);

    // Copied before the clipped groups take the original in.
    const ArtId copy = copyShifted(document, original, R.width());
    const ArtId kept =
        clippedGroup(document, QStringLiteral("Label Art"), {x0, y0, R.x1 + kJoin, y1}, original);
    const ArtId repeated = clippedGroup(document, QStringLiteral("Seam Overlap"),
                                        {R.x1, y0, R.x1 + overlap + reach, y1}, copy);
    Art holder;
    holder.type = ArtType::Group;
    holder.name = QStringLiteral("Label With Overlap");
    const ArtId group = document.createArt(holder);
    document.attach(kept, group);
    document.attach(repeated, group);
    Art* e = document.art(envelope);
    e->contents = group;
    document.art(group)->parent = envelope;

    LabelCone grown = cone;
    grown.record.label = {R.x0, R.y0, R.x1 + overlap, R.y1};
    grown.record.frame.x1 = std::max(grown.record.frame.x1, R.x1) + overlap;
    grown.place = plugin::placeSector(grown.record.params, grown.record.label);
    grown.figures = plugin::sectorFigures(grown.record.label.width(), grown.record.label.height(),
                                          grown.record.params);
    e->note = QString::fromStdString(plugin::encodeConeRecord(grown.record));
    layBentMesh(document, envelope, grown);
    return grown;
}

Outline outlineWithFlap(const plugin::SectorPlace& place, double flap) {
    return shapedOutline(place, Sides{0, 0, flap});
}

Outline flapOutline(const plugin::SectorPlace& place, double flap) {
    const RightEdge e = rightEdge(place, 0);
    Builder b(place);
    b.moveTo(e.outer);
    for (const Point& to :
         {plus(e.outer, e.out, flap), plus(e.inner, e.out, flap), e.inner, e.outer})
        b.lineTo(to);
    return b.take();
}

Outline bleedBesideFlap(const plugin::SectorPlace& place, double bleed) {
    return shapedOutline(place, Sides{bleed, bleed, 0});
}

ArtId addGlueFlap(Document& document, const LabelCone& cone, double flap) {
    const LayerId layer = guideLayer(document, kGlueLayerName);
    return addGuide(document, layer, outlinePath(flapOutline(cone.place, flap)),
                    QStringLiteral("Glue Flap"), kGlueColour);
}

void addSeamGuides(Document& document, const Rect& artboard, const Seam& seam) {
    const Rect a = artboard.normalised();
    if (seam.overlap > 0) {
        const LayerId layer = guideLayer(document, QStringLiteral("Overlap"));
        addGuide(document, layer, rectanglePath({a.x1, a.y0, a.x1 + seam.overlap, a.y1}),
                 QStringLiteral("Overlap"), kOverlapColour);
        addGuide(document, layer, rectanglePath({a.x0, a.y0, a.x0 + seam.overlap, a.y1}),
                 QStringLiteral("Repeated In The Overlap"), kOverlapColour);
    }
    if (seam.flap > 0) {
        const LayerId layer = guideLayer(document, kGlueLayerName);
        const double x = a.x1 + seam.overlap;
        addGuide(document, layer, rectanglePath({x, a.y0, x + seam.flap, a.y1}),
                 QStringLiteral("Glue Flap"), kGlueColour);
    }
}

QStringList seamText(const Seam& seam, int16_t units) {
    QStringList lines;
    if (seam.overlap > 0)
        lines << "seam overlap " + describeLength(seam.overlap, units) +
                     ", repeating the art from the label's other end";
    if (seam.flap > 0)
        lines << "glue flap " + describeLength(seam.flap, units) +
                     " beyond the right straight edge, without ink";
    return lines;
}

void addSeamJson(QJsonObject* dimensions, const Seam& seam, int16_t units) {
    if (seam.overlap > 0)
        dimensions->insert("seamOverlap", lengthJson(seam.overlap, units));
    if (seam.flap > 0)
        dimensions->insert("glueFlap", lengthJson(seam.flap, units));
}

}  // namespace easel::print
