/*
 * Reads the structure of a parsed SVG tree into the document. readRoot runs three steps in order:
 * readPage turns width, height, viewBox and preserveAspectRatio into a y-up transform to points,
 * readArtboards adds artboards and ruler units, and readLayers reads the top-level children into
 * layers. Nested viewports and <use> references go through readViewport, which puts
 * viewBoxTransform in front of the incoming CTM and clips unless overflow is visible or auto.
 * readUse keeps useStack_ of the targets being expanded so it can refuse loops and over-deep
 * chains. expandedSize estimates a subtree's element count once references are expanded, memoising
 * counts in `known` and tracking the nodes still being counted in `open`.
 */
#include <optional>

#include "box_fit.h"
#include "svg_limits.h"
#include "svg_reader_impl.h"

namespace easel::svg::input {

namespace {

// The transform from a viewport's content (viewBox) to the user space around it.
QTransform viewBoxTransform(const Node& node, double x, double y, double w, double h) {
    // Without a usable viewBox the content only moves to the viewport's origin and keeps its
    // scale.
    QTransform t = QTransform::fromTranslate(x, y);
    if (!node.has("viewBox"))
        return t;
    bool ok = false;
    const QVector<double> vb = numberList(node.attr("viewBox"), &ok);
    // A malformed list, or a view box with zero or negative size, falls back to the plain
    // translation instead of dividing by zero.
    if (!ok || vb.size() != 4 || vb[2] <= 0 || vb[3] <= 0)
        return t;
    // Each axis first scales on its own, and tx maps the view box's min-x onto x: with x=10, min-x
    // 5 and sx 2, tx is 0.
    double sx = w / vb[2], sy = h / vb[3];
    const BoxFit fit = parseBoxFit(node.attr("preserveAspectRatio"));
    double tx = x - vb[0] * sx, ty = y - vb[1] * sy;
    // Otherwise one scale serves both axes and the spare room is shared out by fit.x and fit.y:
    // with w=200, a 100-wide view box and s=1, 100 units are spare, and a fit.x of 0.5 shifts the
    // content 50 to the right.
    if (!fit.none) {
        const double s = fit.scale(sx, sy);
        sx = sy = s;
        tx = x - vb[0] * s + (w - vb[2] * s) * fit.x;
        ty = y - vb[1] * s + (h - vb[3] * s) * fit.y;
    }
    // Qt takes m11, m12, m21, m22, dx, dy, so this is an axis-aligned scale followed by a
    // translation.
    return QTransform(sx, 0, 0, sy, tx, ty);
}

}  // namespace

ArtId Reader::readViewport(const Node& node, const Node& contentNode, const Context& inner,
                           double x, double y, double w, double h) {
    // A viewport with no area draws nothing, so no group is made for it.
    if (w <= 0 || h <= 0)
        return kNoArt;
    const ArtId group = newGroup(node);
    Context content = inner;
    // Qt multiplies row vectors, so the viewBox mapping applies first and the outer CTM after it.
    content.ctm = viewBoxTransform(contentNode, x, y, w, h) * inner.ctm;
    // When a <use> shows a symbol or svg, contentNode is the target, and its own style is laid
    // over the inherited one; when both nodes are the same, inner.style is taken as it is.
    if (&contentNode != &node)
        content.style = computeStyle(contentNode, inner.style);
    readChildren(contentNode, content, group);
    const QString overflow = contentNode.prop("overflow");
    // The clip rectangle is mapped by inner.ctm, not by the viewBox mapping, so it cuts exactly
    // the x, y, w, h box in the viewport's outer coordinates.
    if (overflow != "visible" && overflow != "auto") {
        doc_.art(group)->clipped = true;
        doc_.attach(makeRectClip(QRectF(x, y, w, h), inner.ctm), group, 0);
    }
    return group;
}

ArtId Reader::readUse(const Node& node, const Context& inner) {
    const QString href = node.href();
    // Only same-file references (#id) are looked up; any other href gets no target here.
    const Node* target = byId(href.startsWith('#') ? href : QString());
    // The two warnings separate a reference into another file from an id that is not present; in
    // both cases nothing is drawn.
    if (!target) {
        if (!href.startsWith('#') && !href.isEmpty())
            warn(node, QString("<use> of \"%1\", in another file, is not drawn").arg(href));
        else
            warn(node, QString("<use> refers to \"%1\", which is not in the file").arg(href));
        return kNoArt;
    }
    // useStack_ holds the targets being expanded right now, so finding this target there again
    // means a cycle through other <use> elements.
    if (std::find(useStack_.begin(), useStack_.end(), target) != useStack_.end())
        fail(node, QString("<use> of \"%1\" refers back to itself (a reference loop)").arg(href));
    if (useStack_.size() > 64)
        fail(node, QString("<use> of \"%1\" ends a chain of more than 64 <use>").arg(href));
    // A <use> that sits inside its own target would expand itself, and the stack check cannot see
    // that on the first visit.
    for (const Node* a = &node; a; a = a->parent)
        if (a == target)
            fail(node, QString("<use> of \"%1\" sits inside what it refers to (a "
                               "reference loop)")
                           .arg(href));
    Context ref = inner;
    // The x and y attributes shift the referenced content within the current user space.
    ref.ctm = QTransform::fromTranslate(lengthAttr(node, "x"), lengthAttr(node, "y")) * inner.ctm;
    // The target stays pushed for the whole read below, so nested <use> elements reached from it
    // find it on the stack.
    useStack_.push_back(target);
    ArtId made = kNoArt;
    if (target->is("symbol") || target->is("svg")) {
        // The <use>'s own size wins over the symbol's.
        auto given = [&](const char* name) {
            return node.has(name) ? node.attr(name) : target->attr(name);
        };
        Context symbolCtx = ref;
        symbolCtx.ctm = ref.ctm;
        // A transform on the referenced symbol or svg applies inside the <use>'s x/y shift.
        if (target->has("transform"))
            symbolCtx.ctm = parseTransform(*target, target->attr("transform")) * ref.ctm;
        // The viewport sits at 0,0 because x and y have already moved ref.ctm. node supplies the
        // group, and the target supplies the viewBox, overflow and children.
        made = readViewport(node, *target, symbolCtx, 0, 0, viewportLength(given("width"), true),
                            viewportLength(given("height"), false));
    } else {
        // Any other target is read as a single element under a new group made for the <use>.
        made = newGroup(node);
        readElement(*target, ref, made);
    }
    useStack_.pop_back();
    return made;
}

// Each element counts 1. A <use> adds its target's count, and a clip-path that byId resolves adds
// the clip's count. So a group of three leaves counts 4, and a <use> of that group counts 5.
qint64 Reader::expandedSize(const Node& node, std::map<const Node*, qint64>& known,
                            std::set<const Node*>& open) const {
    // Most elements are shapes that refer to nothing: they count as themselves, with no
    // bookkeeping (a leaf that refers to nothing can be neither in a loop nor open).
    if (node.children.empty() && open.size() <= 512 && !node.is("use") &&
        !byId(node.prop("clip-path")))
        return 1;
    // A node that is already counted is not walked again, but its count is added each time it is
    // reached, so repeated references add up.
    const auto it = known.find(&node);
    if (it != known.end())
        return it->second;
    // A reference loop, or nesting deeper than reading ever goes: both are refused when read.
    if (open.size() > 512 || !open.insert(&node).second)
        return 0;
    qint64 n = 1;
    // Sums saturate at kMaxElements + 1, which keeps qint64 from overflowing while the total still
    // reads as over the limit.
    auto add = [&](qint64 more) { n = std::min(n + more, kMaxElements + 1); };
    for (const auto& c : node.children)
        add(expandedSize(*c, known, open));
    if (node.is("use"))
        if (const Node* target = byId(node.href()))
            add(expandedSize(*target, known, open));
    if (const Node* clip = byId(node.prop("clip-path")))
        add(expandedSize(*clip, known, open));
    // Leaving the node removes it from open, so a later sibling can reach it again without it
    // looking like a loop.
    open.erase(&node);
    known[&node] = n;
    return n;
}

// The page: viewBox, width and height, in points. Returns the transform from the root's user space
// to the document's points (y up); *units receives the ruler unit the width or height is given in,
// if any, and *pageUser the user-space rectangle the page shows.
QTransform Reader::readPage(const Node& root, int16_t* units, QRectF* pageUser) {
    bool ok = true;
    QVector<double> vb;
    if (root.has("viewBox")) {
        // A view box that is present but unreadable or empty stops the read.
        vb = numberList(root.attr("viewBox"), &ok);
        if (!ok || vb.size() != 4 || vb[2] <= 0 || vb[3] <= 0)
            fail(root,
                 QString("viewBox=\"%1\" is not a usable view box").arg(root.attr("viewBox")));
    }
    auto size = [&](const char* name) -> std::optional<double> {
        double v = 0;
        QString unit;
        // Percentages and unreadable sizes count as absent, which leaves the page size to the view
        // box.
        if (root.has(name) && splitLength(root.attr(name), &v, &unit) && unit != "%") {
            const double ppu = pointsPerUnit(unit);
            if (ppu == 0 || v <= 0)
                fail(root, QString("%1=\"%2\" is not a usable size").arg(name, root.attr(name)));
            // units starts at -1 from readRoot, so the first size that is given decides it, and a
            // bare number counts as px.
            if (*units < 0)
                *units = rulerUnitFromName(unit.isEmpty() ? "px" : unit);
            return v * ppu;
        }
        return std::nullopt;
    };
    const std::optional<double> width = size("width"), height = size("height");
    // A size left out follows the view box: its own, or the other size in the view box's
    // proportions.
    double widthPt = width.value_or((vb.isEmpty() ? 300 : vb[2]) * 0.75);
    // With neither a size nor a view box, the SVG defaults of 300 by 150 px apply, and 0.75
    // converts px to points.
    double heightPt = height.value_or((vb.isEmpty() ? 150 : vb[3]) * 0.75);
    // With only one size given, the other follows the view box's proportions: width="200pt" with
    // viewBox="0 0 100 50" gives a height of 100 pt.
    if (!vb.isEmpty() && width && !height)
        heightPt = widthPt * vb[3] / vb[2];
    else if (!vb.isEmpty() && height && !width)
        widthPt = heightPt * vb[2] / vb[3];
    // Without a view box, user units are px across the page.
    if (vb.isEmpty())
        vb = {0, 0, widthPt / 0.75, heightPt / 0.75};
    // viewport_ keeps the view box size in user units, and pageArea_ keeps the page in points.
    viewport_ = QSizeF(vb[2], vb[3]);
    pageArea_ = QRectF(0, 0, widthPt, heightPt);
    double sx = widthPt / vb[2], sy = heightPt / vb[3];
    // The view box sits in the page as preserveAspectRatio says; the page keeps its size.
    *pageUser = QRectF(vb[0], vb[1], vb[2], vb[3]);
    const BoxFit fit = parseBoxFit(root.attr("preserveAspectRatio"));
    // Under a uniform scale the page keeps its size, so pageUser widens to the whole page. A 200
    // by 100 pt page on a 100 by 100 view box at scale 1 has roomX of 100, and a fit.x of 0.5
    // starts pageUser at x=-50, 200 wide.
    if (!fit.none) {
        const double scale = fit.scale(sx, sy);
        const double roomX = widthPt / scale - vb[2], roomY = heightPt / scale - vb[3];
        *pageUser =
            QRectF(vb[0] - roomX * fit.x, vb[1] - roomY * fit.y, widthPt / scale, heightPt / scale);
        sx = sy = scale;
    }
    // y is negated for the y-up document and raised by sy * vb[3]: with vb[3]=50 and sy=2, user y
    // 0 lands at 100 and user y 50 lands at 0.
    return QTransform(sx, 0, 0, -sy, 0, sy * vb[3]);
}

// Inkscape's named view: document units and pages, which become artboards; without pages the page
// is the one artboard.
void Reader::readArtboards(const Node& root, const QTransform& page, const QRectF& pageUser,
                           int16_t* units) {
    // The y flip gives mapped rectangles a negative height, which normalized() turns around before
    // the corners are read.
    auto toRect = [&](const QRectF& user) {
        const QRectF r = page.mapRect(user).normalized();
        return Rect{r.left(), r.top(), r.right(), r.bottom()};
    };
    const Node* view = nullptr;
    // The loop keeps the last namedview child of the root that matches.
    for (const auto& c : root.children)
        if (c->ns == kSodipodiNs && c->name == "namedview")
            view = c.get();
    if (view) {
        // A recognised document-units value overrides the unit that readPage took from width or
        // height.
        const int16_t named = rulerUnitFromName(view->attr(kInkscapeNs, "document-units"));
        if (named >= 0)
            *units = named;
        for (const auto& c : view->children) {
            if (c->ns != kInkscapeNs || c->name != "page")
                continue;
            bool good = true;
            QVector<double> r;
            // All four attributes must parse as finite numbers and the size must not be negative,
            // or the read fails.
            for (const char* a : {"x", "y", "width", "height"}) {
                bool one = false;
                r.push_back(c->attr(a).toDouble(&one));
                good = good && one && std::isfinite(r.back());
            }
            if (!good || r[2] < 0 || r[3] < 0)
                fail(*c, "an Inkscape page without a usable position and size");
            QString name = c->attr(kInkscapeNs, "label");
            doc_.addArtboard(name, toRect(QRectF(r[0], r[1], r[2], r[3])));
        }
    }
    // When no page produced an artboard, the page's visible user rectangle becomes the only
    // artboard.
    if (doc_.artboards().empty())
        doc_.addArtboard(QString(), toRect(pageUser));
    if (view) {
        bool good = false;
        const int active = view->attr(kEaselNs, "active-artboard").toInt(&good);
        // The stored active index is used only if it names an existing artboard.
        if (good && active >= 0 && active < static_cast<int>(doc_.artboards().size()))
            doc_.setActiveArtboard(active);
    }
}

// Layers, and art outside them in layers of their own.
void Reader::readLayers(const Node& root, const QTransform& page) {
    Context ctx;
    ctx.ctm = page;
    // The root's declarations are laid over a default Style, and every layer inherits the result.
    ctx.style = computeStyle(root, Style{});
    LayerId loose = 0;
    for (const auto& c : root.children) {
        const Node& n = *c;
        // A group whose kInkscapeNs groupmode is "layer" becomes a layer, named from its label or
        // else from its id.
        if (n.is("g") && n.attr(kInkscapeNs, "groupmode") == "layer") {
            QString name = n.attr(kInkscapeNs, "label");
            if (name.isEmpty())
                name = n.attr("id");
            const LayerId id = doc_.addLayer(name);
            Layer* l = doc_.layer(id);
            l->visible = !hidden(n);
            l->editable = n.attr(kSodipodiNs, "insensitive") != "true";
            l->printed = n.attr(kEaselNs, "print") != "no";
            Context inner = ctx;
            // The layer group's style and transform carry down to its children, but the group
            // itself is not read as an element.
            inner.style = computeStyle(n, ctx.style);
            if (n.has("transform"))
                inner.ctm = parseTransform(n, n.attr("transform")) * ctx.ctm;
            readChildren(n, inner, l->group);
            // computeStyle resets opacity for each element, so the layer's own opacity is set on
            // the layer group's art instead.
            if (inner.style.opacity < 1)
                doc_.art(l->group)->opacity = inner.style.opacity;
            // Resetting loose makes art that follows a layer open a new loose layer instead of
            // joining an earlier one.
            loose = 0;
        } else if (renders(n)) {
            // Top-level elements in a row outside any layer share one layer, named by count: with
            // two layers already present, it is "Layer 3".
            if (loose == 0)
                loose = doc_.addLayer(QString("Layer %1").arg(doc_.layers().size() + 1));
            readElement(n, ctx, doc_.layer(loose)->group);
        }
    }
    // The document always ends up with at least one layer.
    if (doc_.layers().empty())
        doc_.addLayer("Layer 1");
}

void Reader::readRoot(const Node& root) {
    if (!root.is("svg"))
        fail(root, QString("this is not an SVG file (its root element is <%1>)").arg(root.name));
    int16_t units = -1;
    QRectF pageUser;
    // The order matters: readPage sets units and pageUser for readArtboards, which may still
    // override units before they are stored.
    const QTransform page = readPage(root, &units, &pageUser);
    readArtboards(root, page, pageUser, &units);
    // Points are used when neither the page size nor the named view gave a unit.
    doc_.setRulerUnits(units >= 0 ? units : plugin::host::RulerUnit::Points);
    readLayers(root, page);
}

}  // namespace easel::svg::input
