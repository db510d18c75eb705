/*
 * Lays out a gang sheet as a new document. Each copy in the layout gets the label art and its cut
 * lines copied through the copy's transform, into a Labels layer and a layer named as print_pdf's
 * cut line looks for. Crop marks go around each copy, or four registration squares go at the
 * sheet's corners, plus a slug of text outlines near the bottom. Copying moves art by applying one
 * QTransform to anchors, mesh vertices and the document transforms of the art and its paints. All
 * marks are black RGB paths in the registration layer.
 */
#include "gang_sheet.h"

#include <QFont>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace easel::print {

namespace {

const QString kLabelsLayer = QStringLiteral("Labels");
constexpr double kCropLength = 3 * kMillimetre;
constexpr double kSlugSize = 6;  // points

// Every position the art holds goes through `t`: anchor points and both handles, each mesh vertex
// and tangent, and the composed document transforms of the art and its paints.
void transformArt(Art& a, const QTransform& t) {
    for (Anchor& anchor : a.anchors) {
        anchor.p = t.map(anchor.p);
        anchor.in = t.map(anchor.in);
        anchor.out = t.map(anchor.out);
    }
    Mesh& mesh = a.mesh;
    // Vertex indices run 0..rows and 0..columns inclusive, and hasVertex skips the ones that are
    // absent.
    for (int j = 0; j <= mesh.rows(); ++j) {
        for (int i = 0; i <= mesh.columns(); ++i) {
            if (!mesh.hasVertex(i, j))
                continue;
            MeshVertex& v = mesh.vertex(i, j);
            v.p = t.map(v.p);
            for (QPointF& tangent : v.tangent)
                tangent = t.map(tangent);
        }
    }
    // `t` is applied after the existing transform (Qt's row-vector order), so the art's own
    // mapping is kept and then moved.
    a.toDocument = a.toDocument * t;
    a.paints.fill.toDocument = a.paints.fill.toDocument * t;
    a.paints.stroke.toDocument = a.paints.stroke.toDocument * t;
}

// Copies `id` and everything in it into `to`, moved by `t`. An envelope's contents stay as
// they are: they are mapped through the mesh, which moves.
ArtId copyArt(const Document& from, ArtId id, Document& to, ArtId container, const QTransform& t) {
    const Art* a = from.art(id);
    // A missing id copies nothing and returns kNoArt, which the envelope branch below tolerates
    // through its null check.
    if (!a)
        return kNoArt;
    // Child links are cleared so the copy starts with none; the recursive calls then add each
    // member under `made`.
    Art prototype = *a;
    prototype.members.clear();
    prototype.contents = kNoArt;
    prototype.meshArt = kNoArt;
    prototype.selected = false;
    transformArt(prototype, t);
    const ArtId made =
        container != kNoArt ? to.addArt(container, prototype) : to.createArt(prototype);
    for (ArtId m : a->members)
        copyArt(from, m, to, made, t);
    if (a->type == ArtType::Envelope) {
        const ArtId contents = copyArt(from, a->contents, to, kNoArt, QTransform());
        const ArtId mesh = copyArt(from, a->meshArt, to, kNoArt, t);
        for (ArtId part : {contents, mesh})
            if (Art* p = to.art(part))
                p->parent = made;
        to.art(made)->contents = contents;
        to.art(made)->meshArt = mesh;
    }
    return made;
}

Art filledPath(const std::vector<QPointF>& points) {
    Art path;
    path.type = ArtType::Path;
    path.closed = true;
    for (const QPointF& p : points)
        path.anchors.push_back(Anchor{p, p, p, true});
    path.style.fillPaint = true;
    path.style.fill = {plugin::host::ColorKind::Rgb, 0, 0, 0};
    path.style.stroke.kind = plugin::host::ColorKind::None;
    return path;
}

Art line(const QPointF& a, const QPointF& b) {
    Art path;
    path.type = ArtType::Path;
    path.anchors = {Anchor{a, a, a, true}, Anchor{b, b, b, true}};
    path.style.fill.kind = plugin::host::ColorKind::None;
    path.style.strokePaint = true;
    path.style.stroke = {plugin::host::ColorKind::Rgb, 0, 0, 0};
    path.style.strokeWidth = 0.25;
    return path;
}

// The corners of a trim outline and the directions its two sides leave them in (outward
// along each side, beyond the corner).
struct Corner {
    QPointF at;
    QPointF along[2];
};

std::vector<Corner> trimCorners(const plugin::Outline& outline) {
    std::vector<Corner> corners;
    const std::vector<plugin::Point>& p = outline.points;
    // Curve c runs from p[3c] to p[3c + 3], so consecutive curves share their end points.
    const int curves = outline.curves();
    auto pt = [&](int k) {
        return QPointF(p[static_cast<size_t>(k)].x, p[static_cast<size_t>(k)].y);
    };
    auto unit = [](QPointF v) {
        const double n = std::hypot(v.x(), v.y());
        return n > 0 ? v / n : v;
    };
    for (int c = 0; c < curves; ++c) {
        const int end = c * 3;  // the start of curve c, the end of the one before
        // For the first curve the incoming direction comes from the last curve's end, p[3·curves],
        // which treats the outline as closed: with 4 curves, it runs from p[11] to p[12].
        const int before = c == 0 ? curves * 3 : end;
        const QPointF in = unit(pt(before) - pt(before - 1));
        const QPointF out = unit(pt(end + 1) - pt(end));
        // cos 10° is about 0.985. A dot product above it means the turn is under 10°, a smooth
        // joint rather than a corner.
        if (QPointF::dotProduct(in, out) > std::cos(10 * M_PI / 180))
            continue;
        // `in` points forward along the arriving side, past the corner; −out points back along the
        // leaving side, also past it.
        corners.push_back(Corner{pt(end), {in, -out}});
    }
    return corners;
}

void addCropMarks(Document& doc, ArtId group, const GangSheet& sheet, const QTransform& t) {
    // From just beyond the bleed to halfway to the next copy's, so no mark reaches another.
    const double from = sheet.bleed + std::min(0.5 * kMillimetre, sheet.spacing / 4);
    const double to = sheet.bleed + std::min(0.5 * kMillimetre + kCropLength, sheet.spacing / 2);
    // Zero spacing leaves no room, and this copy gets no marks.
    if (to <= from)
        return;
    // Corners come from the sector outline in the label's coordinates and are mapped by the copy's
    // transform, like the art.
    for (const Corner& c : trimCorners(plugin::sectorOutline(sheet.cone.place))) {
        for (const QPointF& d : c.along) {
            Art mark = line(t.map(c.at + from * d), t.map(c.at + to * d));
            mark.name = QStringLiteral("Crop Mark");
            doc.addArt(group, mark);
        }
    }
}

void addSlug(Document& doc, ArtId group, const GangSheet& sheet) {
    if (sheet.slug.isEmpty())
        return;
    // The slug starts beyond the lower left registration mark's inset, size and clearance, plus 1
    // mm.
    const double left = kMarkInset + kMarkSize + kMarkClearance + kMillimetre;
    const QPointF origin(left, 1.8 * kMillimetre);
    // The text as filled glyph outlines, smaller when it would not fit between the marks.
    Art compound;
    compound.type = ArtType::CompoundPath;
    compound.name = QStringLiteral("Slug");
    compound.style.fillPaint = true;
    compound.style.fill = {plugin::host::ColorKind::Rgb, 0, 0, 0};
    compound.style.stroke.kind = plugin::host::ColorKind::None;
    const ArtId slug = doc.addArt(group, compound);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(kSlugSize);
    QPainterPath glyphs;
    // The text is laid out at baseline y 0 in Qt's y-down space; negating y below stands it
    // upright in the document's y-up space.
    glyphs.addText(0, 0, font, sheet.slug);
    const double width = glyphs.boundingRect().right();
    const double room = sheet.layout.width - 2 * left;
    // Text is only ever shrunk, never enlarged: text 300 wide with 200 of room is scaled by 2/3.
    const double scale = width > room && width > 0 ? room / width : 1;
    for (const QPolygonF& ring : glyphs.toSubpathPolygons()) {
        std::vector<QPointF> points;
        for (const QPointF& q : ring)
            points.push_back(origin + QPointF(q.x() * scale, -q.y() * scale));
        // A ring whose last point repeats its first loses the repeat, since the path is closed
        // anyway. Rings left with two points or fewer are dropped.
        if (points.size() > 2 && points.front() == points.back())
            points.pop_back();
        if (points.size() > 2)
            doc.addArt(slug, filledPath(points));
    }
}

}  // namespace

std::vector<Rect> registrationMarks(double width, double height) {
    // Four squares of kMarkSize, one per corner, each kMarkInset in from its two sheet edges.
    const double a = kMarkInset, b = kMarkInset + kMarkSize;
    return {Rect{a, a, b, b}, Rect{width - b, a, width - a, b}, Rect{a, height - b, b, height - a},
            Rect{width - b, height - b, width - a, height - a}};
}

SheetRules sheetRules(SheetMarks marks, double spacing) {
    SheetRules rules;
    rules.margin = kSheetMargin;
    rules.spacing = spacing;
    // Only registration marks set the mark inset, size and clearance; other marks leave them as
    // SheetRules has them.
    if (marks == SheetMarks::Registration) {
        rules.markInset = kMarkInset;
        rules.markSize = kMarkSize;
        rules.clearance = kMarkClearance;
    }
    return rules;
}

QTransform copyTransform(const Rect& box, const SheetCopy& copy) {
    // A turned copy is rotated 180°, with the box's upper right corner landing on copy.at. A box
    // spanning 10..60 × 0..40, placed at (100, 0), maps (60, 40) to (100, 0) and (10, 0) to (150,
    // 40).
    if (copy.turned)
        return QTransform(-1, 0, 0, -1, copy.at.x() + box.x1, copy.at.y() + box.y1);
    return QTransform(1, 0, 0, 1, copy.at.x() - box.x0, copy.at.y() - box.y0);
}

Document gangSheetDocument(const Document& label, const GangSheet& sheet) {
    Document doc;
    doc.setRulerUnits(label.rulerUnits());
    doc.addArtboard(QStringLiteral("Sheet"), Rect{0, 0, sheet.layout.width, sheet.layout.height});
    doc.setActiveArtboard(0);
    const ArtId labels = doc.layer(doc.addLayer(kLabelsLayer))->group;
    // The cut layer exists only when the sheet has cut lines. The marks layer is always added,
    // since the slug goes into it too.
    const ArtId cuts =
        sheet.cutLines.empty() ? kNoArt : doc.layer(doc.addLayer(kCutLayerName))->group;
    const ArtId marks = doc.layer(doc.addLayer(kRegistrationLayerName))->group;
    for (const SheetCopy& copy : sheet.layout.copies) {
        const QTransform t = copyTransform(sheet.outlineBox, copy);
        copyArt(label, sheet.art, doc, labels, t);
        for (ArtId cut : sheet.cutLines)
            copyArt(label, cut, doc, cuts, t);
        if (sheet.marks == SheetMarks::Crop)
            addCropMarks(doc, marks, sheet, t);
    }
    // Registration squares are added once per sheet; crop marks are added once per copy, in the
    // loop above.
    if (sheet.marks == SheetMarks::Registration) {
        for (const Rect& r : registrationMarks(sheet.layout.width, sheet.layout.height)) {
            Art square = filledPath({{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}});
            square.name = QStringLiteral("Registration Mark");
            doc.addArt(marks, square);
        }
    }
    addSlug(doc, marks, sheet);
    return doc;
}

}  // namespace easel::print
