/*
 * Turns SVG paint into Easel styles. Gradient elements, with their href chains followed, become
 * Gradient values mapped to document space, and a Style's fill and stroke become the colours,
 * opacities, widths and dashes of an Art. applyStyle reaches gradient through its server lambda
 * for each paint server; gradient builds the chain with gradientChain and takes stops from
 * chainStops, which reads each stop in order so its offset can be held to the one before. A paint
 * whose server resolves to nothing is switched off, and a gradient with no room to spread
 * collapses to its last stop.
 */
#include <algorithm>
#include <cmath>

#include "svg_reader_impl.h"

namespace easel::svg::input {

namespace {

// One <stop>: its offset, never before the previous stop's, and its colour with its opacity.
GradientStop readStop(const Node& c, const std::vector<GradientStop>& before) {
    GradientStop stop;
    // A missing or unreadable offset counts as 0; after clamping, a stop at 0.4 that follows one
    // at 0.6 is moved to 0.6.
    stop.offset = std::clamp(fraction(c.attr("offset")).value_or(0), 0.0, 1.0);
    if (!before.empty())
        stop.offset = std::max(stop.offset, before.back().offset);
    QString colorText = c.prop("stop-color");
    if (colorText.isEmpty() || colorText == "inherit")
        colorText = "black";
    // currentColor takes the stop's own color property; a colour that cannot be parsed falls back
    // to black on the next line.
    const auto cc = parseColor(colorText == "currentColor" ? c.prop("color") : colorText);
    stop.color = cc ? *cc : QColor(0, 0, 0);
    const double opacity = std::clamp(fraction(c.prop("stop-opacity")).value_or(1), 0.0, 1.0);
    // Stop-opacity multiplies any alpha already in the colour: an alpha of 0.5 with stop-opacity
    // 0.5 gives 0.25.
    stop.color.setAlphaF(stop.color.alphaF() * opacity);
    return stop;
}

// The stops of the first gradient in the chain that has any.
std::vector<GradientStop> chainStops(const std::vector<const Node*>& chain) {
    std::vector<GradientStop> stops;
    // Stops are never merged across gradients: once one element yields any stop, later ones in the
    // chain are ignored.
    for (const Node* n : chain) {
        for (const auto& c : n->children)
            if (c->is("stop"))
                stops.push_back(readStop(*c, stops));
        if (!stops.empty())
            break;
    }
    return stops;
}

// A gradient that has no space to spread in paints its last stop's colour, as browsers do.
Gradient solid(const GradientStop& last) {
    Gradient out;
    out.kind = Gradient::Linear;
    out.stops = {last};
    return out;
}

}  // namespace

// The gradient and the gradients it refers to through href, in order, up to a loop.
std::vector<const Node*> Reader::gradientChain(const Node& g) const {
    std::vector<const Node*> chain;
    // The chain holds at most 16 gradients and stops at the first one seen twice; an element of
    // another kind is passed over, but its href is still followed.
    for (const Node* n = &g; n && chain.size() < 16; n = byId(n->href())) {
        if (std::find(chain.begin(), chain.end(), n) != chain.end())
            break;
        if (n->is("linearGradient") || n->is("radialGradient"))
            chain.push_back(n);
    }
    return chain;
}

// A gradient with its references followed: attributes and stops come from the first in the
// chain that has them.
std::optional<Gradient> Reader::gradient(const QString& id, const QRectF& bbox,
                                         const QTransform& ctm) {
    // An unknown id or a non-gradient element gives nullopt, which applyStyle treats as the paint
    // being off.
    const Node* g = ids_.count(id) ? ids_.at(id) : nullptr;
    if (!g || !(g->is("linearGradient") || g->is("radialGradient")))
        return std::nullopt;
    const std::vector<const Node*> chain = gradientChain(*g);
    // With sameKind set, only gradients of the same element name as g supply the attribute, so a
    // radial's cx never feeds a linear; units, spread and transform come from any kind.
    auto attr = [&](const char* name, bool sameKind) -> std::optional<QString> {
        for (const Node* n : chain)
            if (n->has(name) && (!sameKind || n->name == g->name))
                return n->attr(name);
        return std::nullopt;
    };
    Gradient out;
    out.kind = g->is("linearGradient") ? Gradient::Linear : Gradient::Radial;
    out.stops = chainStops(chain);
    if (out.stops.empty())
        return Gradient{};  // paints nothing
    // Bounding-box units are the default whenever no gradient in the chain says userSpaceOnUse.
    const bool boxUnits = attr("gradientUnits", false).value_or("") != "userSpaceOnUse";
    if (boxUnits && (bbox.width() <= 0 || bbox.height() <= 0))
        return solid(out.stops.back());  // a box of no area has no gradient space
    // A percentage is read as a fraction; in box units it stays one ("50%" gives 0.5), in user
    // space it scales the viewport extent ("50%" of 800 gives 400).
    auto coordinate = [&](const char* name, const QString& fallback, double extent) {
        const QString v = attr(name, true).value_or(fallback).trimmed();
        if (v.endsWith('%'))
            return fraction(v).value_or(0) * (boxUnits ? 1 : extent);
        if (boxUnits)
            return fraction(v).value_or(0);
        return userLength(v).value_or(0);
    };
    const double vw = viewport_.width(), vh = viewport_.height();
    // Radius percentages (r and fr) are taken of diagonal() rather than of a width or height.
    const double vd = diagonal();
    if (out.kind == Gradient::Linear) {
        out.start = QPointF(coordinate("x1", "0%", vw), coordinate("y1", "0%", vh));
        out.end = QPointF(coordinate("x2", "100%", vw), coordinate("y2", "0%", vh));
    } else {
        out.start = QPointF(coordinate("cx", "50%", vw), coordinate("cy", "50%", vh));
        out.radius = coordinate("r", "50%", vd);
        const QString fx = attr("fx", true).value_or(""), fy = attr("fy", true).value_or("");
        // With no fx or fy anywhere in the chain, the focal point sits on the centre.
        out.end = QPointF(fx.isEmpty() ? out.start.x() : coordinate("fx", "50%", vw),
                          fy.isEmpty() ? out.start.y() : coordinate("fy", "50%", vh));
        out.focalRadius = coordinate("fr", "0%", vd);
        if (out.radius <= 0)
            return solid(out.stops.back());
    }
    const QString spread = attr("spreadMethod", false).value_or("pad");
    out.spread = spread == "reflect"  ? Gradient::Reflect
                 : spread == "repeat" ? Gradient::Repeat
                                      : Gradient::Pad;
    QTransform t;
    if (const auto text = attr("gradientTransform", false))
        t = parseTransform(*g, *text);
    // The gradient transform acts inside the unit box first; for a box at (10,20) sized 100x50,
    // (0.5,0.5) maps to (60,45), and ctm then takes that to document space.
    if (boxUnits)
        t = t * QTransform(bbox.width(), 0, 0, bbox.height(), bbox.x(), bbox.y());
    out.toDocument = t * ctm;
    return out;
}

void Reader::applyStyle(Art& art, const Style& s, const QTransform& ctm, const QRectF& userBox) {
    PathStyle& p = art.style;
    // With a gradient, the flat colour is its first stop's; alpha is left out here and carried by
    // the opacity instead.
    auto color = [&](const Paint& paint, const std::optional<Gradient>& g) {
        plugin::host::Color c;
        QColor q = paint.kind == Paint::CurrentColor ? s.color : paint.color;
        if (g && !g->stops.empty())
            q = g->stops.front().color;
        c.red = q.redF();
        c.green = q.greenF();
        c.blue = q.blueF();
        return c;
    };
    // Only a gradient with more than one stop is stored in `into`; a one-stop gradient stands as
    // its flat colour and opacity alone.
    auto server = [&](const Paint& paint, Gradient* into, bool* off) {
        *off = false;
        if (paint.kind != Paint::Server)
            return std::optional<Gradient>();
        const auto g = gradient(paint.ref, userBox, ctm);
        if (!g || g->kind == Gradient::None) {
            *off = true;
            return std::optional<Gradient>();
        }
        if (g->stops.size() > 1)
            *into = *g;
        return g;
    };
    // Properties of a paint that is off are left at their defaults, so that what is written
    // and read back compares equal.
    p.fill.kind = ColorKind::None;
    p.stroke.kind = ColorKind::None;
    if (s.fill.kind != Paint::None) {
        bool off = false;
        const auto g = server(s.fill, &art.paints.fill, &off);
        if (!off) {
            p.fillPaint = true;
            p.fill = color(s.fill, g);
            const double alpha = s.fill.kind == Paint::Color ? s.fill.color.alphaF() : 1;
            // Opacity is the product of the style's opacity, the colour's alpha and a one-stop
            // gradient's alpha: 0.5 times 0.8 gives 0.4.
            p.fillOpacity = s.fillOpacity * alpha *
                            (g && g->stops.size() == 1 ? g->stops.front().color.alphaF() : 1);
            p.evenOdd = s.evenOdd;
        }
    }
    // A stroke of zero or negative width is not painted at all.
    if (s.stroke.kind != Paint::None && s.strokeWidth > 0) {
        bool off = false;
        const auto g = server(s.stroke, &art.paints.stroke, &off);
        if (!off) {
            p.strokePaint = true;
            p.stroke = color(s.stroke, g);
            const double alpha = s.stroke.kind == Paint::Color ? s.stroke.color.alphaF() : 1;
            p.strokeOpacity = s.strokeOpacity * alpha *
                              (g && g->stops.size() == 1 ? g->stops.front().color.alphaF() : 1);
            // Strokes scale with the geometry; for a skewed or unevenly scaled transform
            // this is the width's mean scale.
            const double scale = std::sqrt(std::abs(ctm.determinant()));
            // A uniform 2x transform has determinant 4, so a width of 3 becomes 6; scaling by 2
            // and 0.5 has determinant 1 and leaves it at 3.
            p.strokeWidth = s.strokeWidth * scale;
            p.lineCap = s.cap;
            p.lineJoin = s.join;
            p.miterLimit = s.miter;
            // Dash lengths and the dash offset are scaled by the same factor as the width.
            for (double d : s.dashes)
                art.paints.dashes.push_back(d * scale);
            if (!s.dashes.empty())
                art.paints.dashOffset = s.dashOffset * scale;
        }
    }
}

}  // namespace easel::svg::input
