#include <QColor>
#include <QRegularExpression>

#include <algorithm>

#include "svg_reader_impl.h"

namespace easel::svg::input {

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

// The cascade for every element: presentation attributes, then the style sheets' rules by
// selector weight and order, then style="", then !important rules.
void cascade(Node& node, const StyleSheet& sheet, StyleSheet::Session& session) {
    for (const QXmlStreamAttribute& a : node.attrs) {
        if (a.namespaceUri().isEmpty() && presentationAttributes().contains(a.name().toString()))
            node.decl[a.name().toString()] = a.value().toString().trimmed();
    }
    const std::vector<CssDeclaration> rules = sheet.matching(node, &session);
    const std::vector<CssDeclaration> inline_ = parseDeclarations(node.attr("style"));
    auto apply = [&](const std::vector<CssDeclaration>& list, bool important) {
        for (const CssDeclaration& d : list)
            if (d.important == important)
                node.decl[d.property] = d.value;
    };
    apply(rules, false);
    apply(inline_, false);
    apply(rules, true);
    apply(inline_, true);
    // The font shorthand, as Inkscape and exporters write it ("bold 12px Sans").
    auto font = node.decl.find("font");
    if (font != node.decl.end()) {
        static const QRegularExpression re(
            "^((?:(?:italic|oblique|normal|bold|bolder|lighter|small-caps|\\d00)\\s+)*)"
            "([\\d.]+[a-z%]*)(?:\\s*/\\s*[\\d.]+[a-z%]*)?\\s+(.+)$");
        const auto m = re.match(font->second.trimmed());
        if (m.hasMatch()) {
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
    for (auto& c : node.children)
        cascade(*c, sheet, session);
}

void collectStyleSheets(const Node& node, StyleSheet& sheet) {
    if (node.is("style")) {
        const QString type = node.attr("type").trimmed();
        if (type.isEmpty() || type == "text/css")
            sheet.add(node.allText());
        return;
    }
    for (const auto& c : node.children)
        collectStyleSheets(*c, sheet);
}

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
        if (ref.startsWith('#') && ids_.count(ref.mid(1)))
            return Paint{Paint::Server, {}, ref.mid(1)};
        // A missing server paints the fallback, which may only be none or a colour; else
        // nothing.
        if (fallback.isEmpty() || fallback.startsWith("url(") || fallback == "inherit")
            return Paint{};
        return parsePaint(fallback, Paint{});
    }
    const auto c = parseColor(t);
    if (c && c->alpha() == 0)
        return Paint{};
    // An unreadable colour leaves the inherited paint, as browsers do.
    return c ? Paint{Paint::Color, *c, {}} : inherited;
}

Style Reader::computeStyle(const Node& node, const Style& parent) {
    Style s = parent;
    s.opacity = 1;
    const auto& decl = node.decl;
    auto get = [&](const char* name) -> std::optional<QString> {
        auto it = decl.find(name);
        if (it == decl.end() || it->second == "inherit")
            return std::nullopt;
        return it->second;
    };
    auto number = [&](const char* name, double* out, double low, double high) {
        if (const auto v = get(name))
            if (const auto f = fraction(*v))
                *out = std::clamp(*f, low, high);
    };
    if (const auto c = get("color"))
        if (const auto q = parseColor(*c))
            s.color = *q;
    if (const auto f = get("fill"))
        s.fill = parsePaint(*f, parent.fill);
    if (const auto f = get("stroke"))
        s.stroke = parsePaint(*f, parent.stroke);
    number("fill-opacity", &s.fillOpacity, 0, 1);
    number("stroke-opacity", &s.strokeOpacity, 0, 1);
    number("stroke-miterlimit", &s.miter, 1, 1e6);
    number("opacity", &s.opacity, 0, 1);
    if (const auto w = get("stroke-width")) {
        if (w->endsWith('%')) {
            if (const auto f = fraction(*w))
                s.strokeWidth = std::max(0.0, *f * diagonal());
        } else if (const auto u = userLength(*w); u && *u >= 0) {
            s.strokeWidth = *u;
        }
    }
    if (const auto d = get("stroke-dasharray")) {
        s.dashes.clear();
        if (*d != "none") {
            bool ok = true;
            double total = 0;
            static const QRegularExpression separators("[\\s,]+");
            for (const QString& part : d->split(separators, Qt::SkipEmptyParts)) {
                const auto u = userLength(part);
                if (!u || *u < 0) {
                    ok = false;
                    break;
                }
                s.dashes.push_back(*u);
                total += *u;
            }
            if (!ok || total <= 0)
                s.dashes.clear();
            else if (s.dashes.size() % 2 == 1)
                s.dashes.insert(s.dashes.end(), s.dashes.begin(), s.dashes.end());
        }
    }
    if (const auto o = get("stroke-dashoffset"))
        if (const auto u = userLength(*o))
            s.dashOffset = *u;
    if (const auto r = get("fill-rule"); r && (*r == "evenodd" || *r == "nonzero"))
        s.evenOdd = *r == "evenodd";
    if (const auto r = get("clip-rule"); r && (*r == "evenodd" || *r == "nonzero"))
        s.clipEvenOdd = *r == "evenodd";
    if (const auto c = get("stroke-linecap");
        c && (*c == "butt" || *c == "round" || *c == "square"))
        s.cap = *c == "butt" ? 0 : *c == "round" ? 1 : 2;
    if (const auto j = get("stroke-linejoin")) {
        if (*j == "miter" || *j == "miter-clip" || *j == "arcs")
            s.join = 0;
        else if (*j == "round" || *j == "bevel")
            s.join = *j == "round" ? 1 : 2;
    }
    if (const auto v = get("visibility"))
        s.visible = *v == "visible";
    for (const char* m : {"marker-start", "marker-mid", "marker-end"}) {
        if (const auto v = get(m))
            s.markers = *v != "none" && byId(*v);
    }
    if (const auto f = get("font-family"))
        s.families = f->split(',', Qt::SkipEmptyParts);
    if (const auto f = get("font-size")) {
        static const std::map<QString, double> named = {
            {"xx-small", 9}, {"x-small", 10}, {"small", 13},   {"medium", 16},
            {"large", 18},   {"x-large", 24}, {"xx-large", 32}};
        double v = 0;
        QString unit;
        if (named.count(*f))
            s.fontSize = named.at(*f);
        else if (*f == "larger" || *f == "smaller")
            s.fontSize = parent.fontSize * (*f == "larger" ? 1.2 : 1 / 1.2);
        else if (splitLength(*f, &v, &unit) && (unit == "%" || unit == "em"))
            s.fontSize = parent.fontSize * v / (unit == "%" ? 100 : 1);
        else if (const auto u = userLength(*f); u && *u >= 0)
            s.fontSize = *u;
    }
    if (const auto w = get("font-weight")) {
        bool ok = false;
        const int n = w->toInt(&ok);
        if (ok)
            s.fontWeight = std::clamp(n, 1, 1000);
        else if (*w == "bold" || *w == "normal")
            s.fontWeight = *w == "bold" ? 700 : 400;
        else if (*w == "bolder" || *w == "lighter")
            s.fontWeight = std::clamp(parent.fontWeight + (*w == "bolder" ? 300 : -300), 100, 900);
    }
    if (const auto f = get("font-style"))
        s.italic = *f == "italic" || *f == "oblique";
    if (const auto a = get("text-anchor"))
        s.anchor = *a == "middle" ? 1 : *a == "end" ? 2 : 0;
    if (const auto a = get("text-align")) {
        if (*a == "center")
            s.anchor = 1;
        else if (*a == "end" || *a == "right")
            s.anchor = 2;
        else if (*a == "start" || *a == "left")
            s.anchor = 0;
    }
    auto spacing = [&](const char* name, double* out) {
        if (const auto v = get(name)) {
            if (*v == "normal")
                *out = 0;
            else if (const auto u = userLength(*v))
                *out = *u;
            else if (v->endsWith("em"))
                *out = v->chopped(2).toDouble() * s.fontSize;
        }
    };
    spacing("letter-spacing", &s.letterSpacing);
    spacing("word-spacing", &s.wordSpacing);
    if (const auto l = get("line-height")) {
        if (*l == "normal") {
            s.lineHeight = 1.25;
        } else if (const auto f = fraction(*l)) {
            s.lineHeight = *f;
        } else if (const auto u = userLength(*l); u && s.fontSize > 0) {
            s.lineHeight = *u / s.fontSize;
        }
    }
    return s;
}

}  // namespace easel::svg::input
