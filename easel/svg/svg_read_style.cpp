/*
 * Turns the SVG's presentation attributes, style sheets and style="" declarations into a
 * declaration map on each node, and then into computed Style values. collectStyleSheets gathers
 * CSS from <style> elements into one StyleSheet. cascade then walks the tree, writing each node's
 * decl map in order of precedence and expanding the font and marker shorthands.
 * Reader::computeStyle reads only those decl entries: it copies the parent's Style and overlays
 * paint, stroke and text properties, so cascade must have reached a node before its style is
 * computed.
 */
#include <QColor>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include "svg_reader_impl.h"

namespace easel::svg::input {

// cascade copies these attribute names into decl as the weakest declarations; attributes outside
// this set never become style.
const QSet<QString>& presentationAttributes() {
    static const QSet<QString> names = {"fill",
                                        "fill-opacity",
                                        "fill-rule",
                                        "stroke",
                                        "stroke-opacity",
                                        "stroke-width",
                                        "stroke-linecap",
                                        "stroke-linejoin",
                                        "stroke-miterlimit",
                                        "stroke-dasharray",
                                        "stroke-dashoffset",
                                        "color",
                                        "clip-rule",
                                        "opacity",
                                        "display",
                                        "visibility",
                                        "clip-path",
                                        "mask",
                                        "filter",
                                        "stop-color",
                                        "stop-opacity",
                                        "marker-start",
                                        "marker-mid",
                                        "marker-end",
                                        "font-family",
                                        "font-size",
                                        "font-weight",
                                        "font-style",
                                        "text-anchor",
                                        "letter-spacing",
                                        "word-spacing",
                                        "overflow",
                                        "flood-color",
                                        "flood-opacity",
                                        "lighting-color",
                                        "paint-order",
                                        "mix-blend-mode",
                                        "isolation",
                                        "text-decoration",
                                        "font-variant",
                                        "dominant-baseline",
                                        "alignment-baseline",
                                        "baseline-shift",
                                        "writing-mode",
                                        "direction"};
    return names;
}

// Properties an element takes from its parent unless it sets them.
const QSet<QString>& inheritedProperties() {
    static const QSet<QString> names = {"fill",
                                        "fill-opacity",
                                        "fill-rule",
                                        "stroke",
                                        "stroke-opacity",
                                        "stroke-width",
                                        "stroke-linecap",
                                        "stroke-linejoin",
                                        "stroke-miterlimit",
                                        "stroke-dasharray",
                                        "stroke-dashoffset",
                                        "color",
                                        "clip-rule",
                                        "visibility",
                                        "marker-start",
                                        "marker-mid",
                                        "marker-end",
                                        "font-family",
                                        "font-size",
                                        "font-weight",
                                        "font-style",
                                        "text-anchor",
                                        "letter-spacing",
                                        "word-spacing",
                                        "line-height",
                                        "text-align",
                                        "paint-order",
                                        "font-variant",
                                        "writing-mode",
                                        "direction",
                                        "font"};
    return names;
}

namespace {

// A style declaration of a paint that cannot be read is dropped, as CSS drops any invalid
// declaration: what it would have overridden (a presentation attribute, say) stays.
bool readablePaint(const CssDeclaration& d) {
    // Only fill and stroke are checked; every other property passes through whatever its value.
    if (d.property != QLatin1String("fill") && d.property != QLatin1String("stroke"))
        return true;
    const QString v = d.value.trimmed();
    // Presentation attributes are written before this check runs, so an unreadable fill attribute
    // still reaches parsePaint.
    return v == "none" || v == "inherit" || v.compare("currentColor", Qt::CaseInsensitive) == 0 ||
           v.startsWith("url(") || parseColor(v).has_value();
}

}  // namespace

// The cascade for every element: presentation attributes, then the style sheets' rules by
// selector weight and order, then style="", then !important rules.
void cascade(Node& node, const StyleSheet& sheet, StyleSheet::Session& session) {
    for (const QXmlStreamAttribute& a : node.attrs) {
        // Only unprefixed attributes count, so a namespaced attribute with the same local name is
        // skipped.
        if (a.namespaceUri().isEmpty() && presentationAttributes().contains(a.name().toString()))
            node.decl[a.name().toString()] = a.value().toString().trimmed();
    }
    // Each later write replaces an earlier one. The calls below therefore give attributes first,
    // then normal sheet rules, normal style="", important sheet rules, and important style=""
    // last.
    const std::vector<CssDeclaration> rules = sheet.matching(node, &session);
    const std::vector<CssDeclaration> inline_ = parseDeclarations(node.attr("style"));
    auto apply = [&](const std::vector<CssDeclaration>& list, bool important) {
        for (const CssDeclaration& d : list)
            if (d.important == important && readablePaint(d))
                node.decl[d.property] = d.value;
    };
    apply(rules, false);
    apply(inline_, false);
    apply(rules, true);
    apply(inline_, true);
    // The font shorthand, as Inkscape and exporters write it ("bold 12px Sans").
    auto font = node.decl.find(QLatin1String("font"));
    // emplace adds nothing when the key is already there, so longhands set anywhere win over the
    // shorthand. "italic bold 12px/1.5 Serif" adds font-style italic, font-weight bold, font-size
    // 12px and font-family Serif; the line height after the slash is dropped.
    if (font != node.decl.end()) {
        static const QRegularExpression re(
            "^((?:(?:italic|oblique|normal|bold|bolder|lighter|small-caps|\\d00)"
            "\\s+)*)"
            "([\\d.]+[a-z%]*)(?:\\s*/\\s*[\\d.]+[a-z%]*)?\\s+(.+)$");
        const auto m = re.match(font->second.trimmed());
        // A value the pattern does not match, such as one with no size, adds nothing.
        if (m.hasMatch()) {
            // normal and small-caps set nothing. Any other leading word, numeric weights included,
            // goes to font-weight, and the first one wins.
            for (const QString& w : m.captured(1).split(' ', Qt::SkipEmptyParts)) {
                if (w == "italic" || w == "oblique")
                    node.decl.emplace("font-style", w);
                else if (w != "normal" && w != "small-caps")
                    node.decl.emplace("font-weight", w);
            }
            node.decl.emplace("font-size", m.captured(2));
            node.decl.emplace("font-family", m.captured(3));
        }
    }
    // The marker shorthand (a property only, never an attribute) sets the three markers that
    // the element does not set itself.
    if (const auto marker = node.decl.find(QLatin1String("marker")); marker != node.decl.end()) {
        const QString value = marker->second;
        for (const char* m : {"marker-start", "marker-mid", "marker-end"})
            node.decl.emplace(m, value);
    }
    // Children are cascaded after this node is complete, with the same sheet and session.
    for (auto& c : node.children)
        cascade(*c, sheet, session);
}

void collectStyleSheets(const Node& node, StyleSheet& sheet) {
    // A <style> of any other type is skipped, and nothing below a <style> is searched.
    if (node.is("style")) {
        const QString type = node.attr("type").trimmed();
        if (type.isEmpty() || type == "text/css")
            sheet.add(node.allText());
        return;
    }
    // The walk is depth-first in document order, so sheets are added in the order they appear.
    for (const auto& c : node.children)
        collectStyleSheets(*c, sheet);
}

namespace {

bool isPaintServer(const Node* node) {
    return node && (node->is("linearGradient") || node->is("radialGradient") ||
                    node->is("pattern") || node->is("meshgradient") || node->is("hatch"));
}

}  // namespace

Paint Reader::parsePaint(const QString& text, const Paint& inherited) {
    const QString t = text.trimmed();
    if (t == "inherit")
        return inherited;
    if (t == "none")
        return Paint{};
    if (t.compare("currentColor", Qt::CaseInsensitive) == 0)
        return Paint{Paint::CurrentColor, {}, {}};
    if (t.startsWith("url(")) {
        // The end of the text closes an unclosed url(, as in CSS.
        const int close = t.indexOf(')') < 0 ? t.size() : t.indexOf(')');
        const QString ref = t.mid(4, close - 4).trimmed().remove('"').remove('\'');
        const QString fallback = t.mid(close + 1).trimmed();
        // Only gradients, patterns, mesh gradients and hatches count as servers; any other element
        // with that id is treated like a missing one.
        if (ref.startsWith('#') && isPaintServer(byId(ref)))
            return Paint{Paint::Server, {}, ref.mid(1)};
        // A missing server, or an element that is none, paints the fallback, which may only be
        // none or a colour; else nothing.
        if (fallback.isEmpty() || fallback.startsWith("url(") || fallback == "inherit")
            return Paint{};
        // The fallback is parsed with an empty inherited paint, so an unreadable fallback paints
        // nothing instead of inheriting: "url(#missing) red" paints red, and "url(#missing) bogus"
        // paints nothing.
        return parsePaint(fallback, Paint{});
    }
    const auto c = parseColor(t);
    // A fully transparent colour is stored as no paint.
    if (c && c->alpha() == 0)
        return Paint{};
    // An unreadable colour leaves the inherited paint, as browsers do.
    return c ? Paint{Paint::Color, *c, {}} : inherited;
}

namespace {

// A declared value, unless there is none or it is "inherit" (both keep the inherited value).
std::optional<QString> declared(const Node& node, const char* name) {
    // An empty map can hold nothing, so the lookup is skipped.
    if (node.decl.empty())
        return std::nullopt;
    auto it = node.decl.find(QLatin1String(name));
    // "inherit" needs no work because computeStyle starts from a copy of the parent's Style.
    if (it == node.decl.end() || it->second == "inherit")
        return std::nullopt;
    return it->second;
}

void clampedNumber(const Node& node, const char* name, double* out, double low, double high) {
    // Unreadable values leave *out unchanged, and readable ones are clamped, so opacity="1.5"
    // gives 1.
    if (const auto v = declared(node, name))
        if (const auto f = fraction(*v))
            *out = std::clamp(*f, low, high);
}

// Dash lengths, repeated to an even count; none at all if any is not a length or they add up to
// nothing.
std::vector<double> dashArray(const QString& text) {
    std::vector<double> dashes;
    if (text == "none")
        return dashes;
    double total = 0;
    static const QRegularExpression separators("[\\s,]+");
    // Commas and whitespace both separate entries: "5, 3 2" reads three lengths.
    for (const QString& part : text.split(separators, Qt::SkipEmptyParts)) {
        const auto u = userLength(part);
        // One bad or negative entry discards the whole list, which leaves a solid stroke.
        if (!u || *u < 0)
            return {};
        dashes.push_back(*u);
        total += *u;
    }
    if (total <= 0)
        return {};
    // An odd-length list is doubled so that dashes and gaps alternate: 5 3 2 becomes 5 3 2 5 3 2.
    if (dashes.size() % 2 == 1)
        dashes.insert(dashes.end(), dashes.begin(), dashes.end());
    return dashes;
}

// A font-size in user units, against the parent's; `current` if it cannot be read. An ex
// is half the parent's size, as librsvg takes it (CSS's own fallback without the font's
// x-height).
double fontSizeOf(const QString& text, double parent, double current) {
    static const std::map<QString, double> named = {
        {"xx-small", 9}, {"x-small", 10}, {"small", 13},   {"medium", 16},
        {"large", 18},   {"x-large", 24}, {"xx-large", 32}};
    double v = 0;
    QString unit;
    // Keywords come from a fixed table in user units and ignore the parent.
    if (named.count(text))
        return named.at(text);
    // larger and smaller scale the parent by 1.2: a size of 20 becomes 24 or about 16.67.
    if (text == "larger" || text == "smaller")
        return parent * (text == "larger" ? 1.2 : 1 / 1.2);
    // Relative units use the parent's size: with a parent of 20, "150%" gives 30, "2em" gives 40
    // and "2ex" gives 20.
    if (splitLength(text, &v, &unit) && v >= 0) {
        if (unit == "%")
            return parent * v / 100;
        if (unit == "em" || unit == "ex")
            return parent * v * (unit == "em" ? 1 : 0.5);
    }
    // Other lengths are absolute user units; negative or unreadable text keeps current.
    if (const auto u = userLength(text); u && *u >= 0)
        return *u;
    return current;
}

// A CSS font-weight, against the parent's; `current` if it cannot be read. Bolder and
// lighter step through CSS's table of relative weights.
int fontWeightOf(const QString& text, int parent, int current) {
    bool ok = false;
    const double n = text.toDouble(&ok);
    // Numbers from 1 to 1000 are rounded, and others keep current.
    if (ok)
        return n >= 1 && n <= 1000 ? int(std::lround(n)) : current;
    if (text == "bold" || text == "normal")
        return text == "bold" ? 700 : 400;
    // bolder turns 400 into 700 and 600 into 900, and a weight above 900 stays as it is.
    if (text == "bolder")
        return parent < 350 ? 400 : parent < 550 ? 700 : std::max(parent, 900);
    // lighter turns 600 into 400 and 800 into 700, and a weight below 100 is unchanged.
    if (text == "lighter")
        return parent < 100 ? parent : parent < 550 ? 100 : parent < 750 ? 400 : 700;
    return current;
}

// letter-spacing and word-spacing: a length, or em and ex of the element's font.
void spacing(const Node& node, const char* name, double fontSize, double* out) {
    const auto v = declared(node, name);
    if (!v)
        return;
    double number = 0;
    QString unit;
    // em and ex use the element's own computed font size, which textProperties sets before calling
    // this: 0.1em at size 20 gives 2. Unreadable values keep the inherited spacing.
    if (*v == "normal")
        *out = 0;
    else if (const auto u = userLength(*v))
        *out = *u;
    else if (splitLength(*v, &number, &unit) && (unit == "em" || unit == "ex"))
        *out = number * fontSize * (unit == "em" ? 1 : 0.5);
}

void textProperties(const Node& node, const Style& parent, Style& s) {
    auto get = [&](const char* name) { return declared(node, name); };
    // Families are split on commas only, and each entry is kept as written.
    if (const auto f = get("font-family"))
        s.families = f->split(',', Qt::SkipEmptyParts);
    // Relative sizes use parent.fontSize, and s.fontSize still holds the inherited value as the
    // fallback.
    if (const auto f = get("font-size"))
        s.fontSize = fontSizeOf(*f, parent.fontSize, s.fontSize);
    if (const auto w = get("font-weight"))
        s.fontWeight = fontWeightOf(*w, parent.fontWeight, s.fontWeight);
    if (const auto f = get("font-style"))
        s.italic = *f == "italic" || *f == "oblique";
    // anchor 0, 1 and 2 stand for start, middle and end; any other text-anchor value gives 0.
    if (const auto a = get("text-anchor"))
        s.anchor = *a == "middle" ? 1 : *a == "end" ? 2 : 0;
    // text-align is read second, so a recognised value overrides text-anchor; other values, such
    // as justify, leave it as it is.
    if (const auto a = get("text-align")) {
        if (*a == "center")
            s.anchor = 1;
        else if (*a == "end" || *a == "right")
            s.anchor = 2;
        else if (*a == "start" || *a == "left")
            s.anchor = 0;
    }
    spacing(node, "letter-spacing", s.fontSize, &s.letterSpacing);
    spacing(node, "word-spacing", s.fontSize, &s.wordSpacing);
    // lineHeight is a ratio to the font size. normal gives 1.25, fraction is tried before a
    // length, and a length is divided by the size, so 30 at font-size 20 gives 1.5.
    if (const auto l = get("line-height")) {
        if (*l == "normal") {
            s.lineHeight = 1.25;
        } else if (const auto f = fraction(*l)) {
            s.lineHeight = *f;
        } else if (const auto u = userLength(*l); u && s.fontSize > 0) {
            s.lineHeight = *u / s.fontSize;
        }
    }
}

}  // namespace

void Reader::paintProperties(const Node& node, const Style& parent, Style& s) {
    auto get = [&](const char* name) { return declared(node, name); };
    // color is read first. A fill or stroke of currentColor stays symbolic as Paint::CurrentColor
    // instead of copying this colour.
    if (const auto c = get("color"))
        if (const auto q = parseColor(*c))
            s.color = *q;
    // Each paint is parsed against the parent's paint, which an unreadable colour keeps.
    if (const auto f = get("fill"))
        s.fill = parsePaint(*f, parent.fill);
    if (const auto f = get("stroke"))
        s.stroke = parsePaint(*f, parent.stroke);
    clampedNumber(node, "fill-opacity", &s.fillOpacity, 0, 1);
    clampedNumber(node, "stroke-opacity", &s.strokeOpacity, 0, 1);
    clampedNumber(node, "opacity", &s.opacity, 0, 1);
    // Only the two keywords are accepted, and anything else leaves the inherited rule.
    if (const auto r = get("fill-rule"); r && (*r == "evenodd" || *r == "nonzero"))
        s.evenOdd = *r == "evenodd";
    if (const auto r = get("clip-rule"); r && (*r == "evenodd" || *r == "nonzero"))
        s.clipEvenOdd = *r == "evenodd";
    // Any value other than visible, hidden and collapse alike, hides the element.
    if (const auto v = get("visibility"))
        s.visible = *v == "visible";
    // Each declared marker property overwrites s.markers, so the last one declared among start,
    // mid and end decides. It is true only for a value other than none for which byId finds an
    // element.
    for (const char* m : {"marker-start", "marker-mid", "marker-end"}) {
        if (const auto v = get(m))
            s.markers = *v != "none" && byId(*v);
    }
}

void Reader::strokeProperties(const Node& node, Style& s) const {
    auto get = [&](const char* name) { return declared(node, name); };
    // The miter limit is kept between 1 and 1e6.
    clampedNumber(node, "stroke-miterlimit", &s.miter, 1, 1e6);
    if (const auto w = get("stroke-width")) {
        // A percentage width is a share of diagonal() and is never negative; absolute widths below
        // zero are ignored.
        if (w->endsWith('%')) {
            if (const auto f = fraction(*w))
                s.strokeWidth = std::max(0.0, *f * diagonal());
        } else if (const auto u = userLength(*w); u && *u >= 0) {
            s.strokeWidth = *u;
        }
    }
    // A declared dasharray always replaces the dashes, with an empty list when it cannot be read.
    if (const auto d = get("stroke-dasharray"))
        s.dashes = dashArray(*d);
    if (const auto o = get("stroke-dashoffset"))
        if (const auto u = userLength(*o))
            s.dashOffset = *u;
    // cap 0, 1 and 2 are butt, round and square.
    if (const auto c = get("stroke-linecap");
        c && (*c == "butt" || *c == "round" || *c == "square"))
        s.cap = *c == "butt" ? 0 : *c == "round" ? 1 : 2;
    if (const auto j = get("stroke-linejoin")) {
        // miter-clip and arcs become plain miter joins (0), round is 1 and bevel is 2; other
        // values are ignored.
        if (*j == "miter" || *j == "miter-clip" || *j == "arcs")
            s.join = 0;
        else if (*j == "round" || *j == "bevel")
            s.join = *j == "round" ? 1 : 2;
    }
}

Style Reader::computeStyle(const Node& node, const Style& parent) {
    // The child starts from the parent's values, which is how every property inherits here.
    Style s = parent;
    // opacity does not inherit: each element starts at 1, and a group's opacity goes on its own
    // art, as readLayers does for layers.
    s.opacity = 1;
    // All three steps read node.decl, which cascade must already have filled.
    paintProperties(node, parent, s);
    strokeProperties(node, s);
    textProperties(node, parent, s);
    return s;
}

}  // namespace easel::svg::input
