/*
 * Turns SVG basic shapes, paths and clip paths into Easel path art. shapeGeometry feeds an
 * element's outline in its own user space to any PathSink. makeShape routes that outline through a
 * TransformingSink into an AnchorBuilder, and also into a BoxSink when a gradient needs the
 * extent. makePath then makes a single path or a compound path from the collected subpaths. Clip
 * paths and rectangle clips follow the same builder route and yield path art marked clipping, with
 * fill and stroke off.
 */
#include <algorithm>

#include "svg_path_data.h"
#include "svg_reader_impl.h"

namespace easel::svg::input {

namespace {

// A rectangle, with its corners rounded by rx and ry, each taking the other where only one
// is given.
void roundedRect(PathSink& sink, double x, double y, double w, double h, double rx, double ry) {
    // A negative radius means "not given", so it takes the other; with both absent both stay -1
    // and clamp to 0, giving square corners.
    if (rx < 0)
        rx = ry;
    if (ry < 0)
        ry = rx;
    // Radii are limited to half the side: w = 10 with rx = 8 gives rx = 5.
    rx = std::clamp(rx, 0.0, w / 2);
    ry = std::clamp(ry, 0.0, h / 2);
    if (rx <= 0 || ry <= 0) {
        sink.moveTo({x, y});
        sink.lineTo({x + w, y});
        sink.lineTo({x + w, y + h});
        sink.lineTo({x, y + h});
        sink.closePath();
    } else {
        // The rounded outline starts just after the top-left corner and runs top, right, bottom,
        // left, with one quarter arc (sweep flag set) at each corner.
        sink.moveTo({x + rx, y});
        sink.lineTo({x + w - rx, y});
        arcTo(sink, {x + w - rx, y}, rx, ry, 0, false, true, {x + w, y + ry});
        sink.lineTo({x + w, y + h - ry});
        arcTo(sink, {x + w, y + h - ry}, rx, ry, 0, false, true, {x + w - rx, y + h});
        sink.lineTo({x + rx, y + h});
        arcTo(sink, {x + rx, y + h}, rx, ry, 0, false, true, {x, y + h - ry});
        sink.lineTo({x, y + ry});
        arcTo(sink, {x, y + ry}, rx, ry, 0, false, true, {x + rx, y});
        sink.closePath();
    }
    sink.flush();
}

// Four quarter arcs run from the rightmost point through the bottom, left and top points.
void ellipse(PathSink& sink, double cx, double cy, double rx, double ry) {
    const QPointF p[4] = {{cx + rx, cy}, {cx, cy + ry}, {cx - rx, cy}, {cx, cy - ry}};
    sink.moveTo(p[0]);
    for (int k = 0; k < 4; ++k)
        arcTo(sink, p[k], rx, ry, 0, false, true, p[(k + 1) % 4]);
    sink.closePath();
    sink.flush();
}

}  // namespace

// Feeds the element's outline, in its own user space; false if it is no shape.
bool Reader::shapeGeometry(const Node& node, PathSink& sink) {
    if (node.is("path")) {
        QString error;
        if (!parsePathData(node.attr("d"), sink, &error)) {
            // As browsers do: the path is drawn up to the error.
            warn(node, QString("%1; the path is drawn up to there").arg(error));
            // Flushing here hands on whatever subpath was built before the error.
            sink.flush();
        }
        return true;
    }
    // A radius left empty or "auto" takes the other one, as an invalid value falls back to
    // the initial one.
    auto radius = [&](const QString& name) {
        // -1 is the "not given" value that roundedRect and the ellipse code replace with the other
        // radius.
        const QString text = node.attr(name).trimmed();
        return !node.has(name) || text.isEmpty() || text == QLatin1String("auto")
                   ? -1.0
                   : lengthAttr(node, name);
    };
    if (node.is("rect")) {
        const double x = lengthAttr(node, "x"), y = lengthAttr(node, "y");
        const double w = lengthAttr(node, "width"), h = lengthAttr(node, "height");
        // It still counts as a shape, but nothing is fed, so makeShape gets no subpaths and
        // returns kNoArt.
        if (w <= 0 || h <= 0)
            return true;
        const double rx = radius("rx"), ry = radius("ry");
        roundedRect(sink, x, y, w, h, rx, ry);
        return true;
    }
    if (node.is("circle") || node.is("ellipse")) {
        const double cx = lengthAttr(node, "cx"), cy = lengthAttr(node, "cy");
        double rx, ry;
        if (node.is("circle")) {
            rx = ry = lengthAttr(node, "r");
        } else {
            rx = radius("rx");
            ry = radius("ry");
            // If both radii are missing, both stay -1, and the check below draws nothing.
            if (rx < 0)
                rx = ry;
            if (ry < 0)
                ry = rx;
        }
        if (rx > 0 && ry > 0)
            ellipse(sink, cx, cy, rx, ry);
        return true;
    }
    if (node.is("line")) {
        // A line is always one open subpath of two anchors, even when both ends coincide.
        sink.moveTo({lengthAttr(node, "x1"), lengthAttr(node, "y1")});
        sink.lineTo({lengthAttr(node, "x2"), lengthAttr(node, "y2")});
        sink.flush();
        return true;
    }
    if (node.is("polyline") || node.is("polygon")) {
        polyGeometry(node, sink);
        return true;
    }
    return false;
}

void Reader::polyGeometry(const Node& node, PathSink& sink) {
    bool ok = false;
    const QVector<double> v = numberList(node.attr("points"), &ok);
    // An odd count is an error: "0 0 10" holds three numbers.
    if (!ok || v.size() % 2 != 0)
        fail(node,
             QString("points=\"%1\" is not a list of coordinate pairs").arg(node.attr("points")));
    for (int k = 0; k + 1 < v.size(); k += 2) {
        if (k == 0)
            sink.moveTo({v[0], v[1]});
        else
            sink.lineTo({v[k], v[k + 1]});
    }
    // A polygon is closed only if it has at least one point.
    if (node.is("polygon") && !v.isEmpty())
        sink.closePath();
    sink.flush();
}

// One subpath (or none) makes a path, several a compound path of paths sharing `art`'s style.
ArtId Reader::makePath(Art art, std::vector<Subpath>& subpaths) {
    // With no subpaths the result is a Path with no anchors; makeClipPath relies on this for a
    // clip that hides everything.
    if (subpaths.size() <= 1) {
        art.type = ArtType::Path;
        if (!subpaths.empty()) {
            art.anchors = std::move(subpaths[0].anchors);
            art.closed = subpaths[0].closed;
        }
        return create(std::move(art));
    }
    art.type = ArtType::CompoundPath;
    // The compound takes a copy of art before the parts; each part repeats the style and paints
    // and is attached under the compound.
    const ArtId compound = create(art);
    for (Subpath& sp : subpaths) {
        Art part;
        part.type = ArtType::Path;
        part.anchors = std::move(sp.anchors);
        part.closed = sp.closed;
        part.style = art.style;
        part.paints = art.paints;
        const ArtId id = create(std::move(part));
        doc_.attach(id, compound);
    }
    return compound;
}

// Feeds a QPainterPath (cubics only, as Qt builds them) to a sink.
void feedPath(const QPainterPath& path, PathSink& sink) {
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element& e = path.elementAt(i);
        switch (e.type) {
            case QPainterPath::MoveToElement:
                sink.moveTo(e);
                break;
            case QPainterPath::LineToElement:
                sink.lineTo(e);
                break;
            case QPainterPath::CurveToElement:
                // A curve uses the two elements that follow it (the second control point and the
                // end), so the index skips past them; the default case passes over stray data
                // elements.
                sink.curveTo(e, path.elementAt(i + 1), path.elementAt(i + 2));
                i += 2;
                break;
            default:
                break;
        }
    }
    sink.flush();
}

ArtId Reader::makeShape(const Node& node, const Style& style, const QTransform& ctm) {
    AnchorBuilder builder;
    BoxSink box;
    // Each call goes to `a` first and then to `b`.
    struct Tee : PathSink {
        PathSink& a;
        PathSink& b;
        Tee(PathSink& x, PathSink& y) : a(x), b(y) {}
        void moveTo(const QPointF& p) override { a.moveTo(p), b.moveTo(p); }
        void lineTo(const QPointF& p) override { a.lineTo(p), b.lineTo(p); }
        void curveTo(const QPointF& c1, const QPointF& c2, const QPointF& p) override {
            a.curveTo(c1, c2, p), b.curveTo(c1, c2, p);
        }
        void closePath() override { a.closePath(), b.closePath(); }
        void flush() override { a.flush(), b.flush(); }
    };
    TransformingSink toDocument(ctm, builder);
    // Only gradients ask for the shape's extent; measuring every curve of plain paths costs
    // as much as reading them.
    if (style.fill.kind == Paint::Server || style.stroke.kind == Paint::Server) {
        // The box sits before the transform, so it measures user space; gradient later applies ctm
        // to it itself.
        Tee tee(toDocument, box);
        shapeGeometry(node, tee);
    } else {
        shapeGeometry(node, toDocument);
    }
    std::vector<Subpath> subpaths = builder.take();
    if (subpaths.empty())
        return kNoArt;  // draws nothing
    Art art;
    common(node, art);
    // An invisible shape is still read, only marked hidden.
    if (!style.visible)
        art.hidden = true;
    applyStyle(art, style, ctm, box.box());
    return makePath(std::move(art), subpaths);
}

ArtId Reader::makeClipPath(const Node& owner, const QString& reference, const QTransform& ctm) {
    const Node* clip = byId(reference);
    if (!clip || !clip->is("clipPath")) {
        warn(owner,
             QString("clip-path=\"%1\" refers to no clipPath; drawn unclipped").arg(reference));
        return kNoArt;
    }
    // The clipPath's own transform acts before ctm, and each child's transform acts before that.
    const QTransform clipCtm =
        (clip->has("transform") ? parseTransform(*clip, clip->attr("transform")) : QTransform()) *
        ctm;
    const Style clipStyle = computeStyle(*clip, Style{});
    AnchorBuilder builder;
    bool evenOdd = clipStyle.clipEvenOdd;
    for (const auto& child : clip->children) {
        // Hidden children add nothing to the clip.
        if (hidden(*child))
            continue;
        const QTransform t =
            (child->has("transform") ? parseTransform(*child, child->attr("transform"))
                                     : QTransform()) *
            clipCtm;
        TransformingSink sink(t, builder);
        if (shapeGeometry(*child, sink))
            evenOdd = computeStyle(*child, clipStyle).clipEvenOdd;
    }
    // The builder is flushed once after all children, so every child's subpaths land in one list.
    builder.flush();
    std::vector<Subpath> subpaths = builder.take();
    Art art;
    art.clipping = true;
    art.name = clip->attr(kInkscapeNs, "label");
    art.style.fill.kind = ColorKind::None;
    art.style.stroke.kind = ColorKind::None;
    art.style.evenOdd = evenOdd;
    // No geometry at all clips everything away; an empty clipping path says so.
    return makePath(std::move(art), subpaths);
}

ArtId Reader::makeRectClip(const QRectF& rect, const QTransform& ctm) {
    AnchorBuilder builder;
    TransformingSink sink(ctm, builder);
    // The rectangle is one closed four-corner subpath, mapped by ctm, with no name.
    sink.moveTo(rect.topLeft());
    sink.lineTo(rect.topRight());
    sink.lineTo(rect.bottomRight());
    sink.lineTo(rect.bottomLeft());
    sink.closePath();
    sink.flush();
    std::vector<Subpath> subpaths = builder.take();
    Art art;
    art.clipping = true;
    art.style.fill.kind = ColorKind::None;
    art.style.stroke.kind = ColorKind::None;
    return makePath(std::move(art), subpaths);
}

}  // namespace easel::svg::input
