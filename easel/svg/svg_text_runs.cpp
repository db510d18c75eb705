#include <QGuiApplication>
#include <QRegularExpression>

#include <cmath>

#include "svg_limits.h"
#include "svg_reader_impl.h"

namespace easel::svg::input {

// --- Text: the runs of <text> and <flowRoot>, laid out by svg_text ---------------------

namespace {

TextFont fontOf(const Style& s) {
    TextFont f;
    f.families = s.families;
    f.size = s.fontSize;
    f.weight = s.fontWeight;
    f.italic = s.italic;
    f.letterSpacing = s.letterSpacing;
    f.wordSpacing = s.wordSpacing;
    f.anchor = s.anchor;
    return f;
}

// Whether `n`'s white space is kept: xml:space is inherited.
bool keepsSpace(const Node& n) {
    for (const Node* e = &n; e; e = e->parent) {
        const QString space = e->attr("http://www.w3.org/XML/1998/namespace", "space");
        if (!space.isEmpty())
            return space == "preserve";
    }
    return false;
}

// White space as xml:space says, element by element: by default newlines go, tabs become
// spaces, runs of spaces become one and none is left at the ends of the text; kept, every
// newline and tab is a space of its own.
void collapseWhiteSpace(std::vector<TextPiece>& list) {
    bool lastSpace = true;
    for (TextPiece& p : list) {
        QString out;
        for (QChar c : p.run.text) {
            if ((c == '\n' || c == '\r') && !p.preserve)
                continue;
            if (c == '\n' || c == '\r' || c == '\t')
                c = ' ';
            if (c == ' ' && !p.preserve && lastSpace)
                continue;
            lastSpace = c == ' ';
            out += c;
        }
        p.run.text = out;
    }
    for (auto it = list.rbegin(); it != list.rend() && !it->preserve; ++it) {
        while (it->run.text.endsWith(' '))
            it->run.text.chop(1);
        if (!it->run.text.isEmpty())
            break;
    }
}

// The value of one of x, y, dx and dy for the next character: the innermost of its
// elements whose list still reaches it gives it; NaN when none does.
double nextPosition(const TextPiece& p, const std::vector<TextScope>& scopes,
                    std::vector<double> TextScope::*list) {
    for (auto s = p.scopes.rbegin(); s != p.scopes.rend(); ++s) {
        const TextScope& scope = scopes[*s];
        if (scope.used < int((scope.*list).size()))
            return (scope.*list)[scope.used];
    }
    return std::nan("");
}

// Gives every character the positions SVG assigns it, once white space is settled: lists
// count the characters left after collapsing.
void assignPositions(TextCollection& c) {
    for (TextPiece& p : c.pieces) {
        const int n = p.run.text.size();
        for (int k = 0; k < n; ++k) {
            p.run.x.push_back(nextPosition(p, c.scopes, &TextScope::x));
            p.run.y.push_back(nextPosition(p, c.scopes, &TextScope::y));
            p.run.dx.push_back(nextPosition(p, c.scopes, &TextScope::dx));
            p.run.dy.push_back(nextPosition(p, c.scopes, &TextScope::dy));
            for (int s : p.scopes)
                ++c.scopes[s].used;
        }
    }
}

void openScope(TextScope scope, TextCollection& out) {
    if (scope.x.empty() && scope.y.empty() && scope.dx.empty() && scope.dy.empty())
        return;
    out.scopes.push_back(std::move(scope));
    out.open.push_back(int(out.scopes.size()) - 1);
}

}  // namespace

// Lengths of a position list: units, em and ex of the element's font, percentages of the
// root's viewport. The list ends at the first entry that is not a length.
std::vector<double> Reader::textLengths(const QString& text, const Style& style,
                                        bool across) const {
    std::vector<double> out;
    static const QRegularExpression separators("[\\s,]+");
    for (const QString& part : text.split(separators, Qt::SkipEmptyParts)) {
        double v = 0;
        QString unit;
        std::optional<double> length = userLength(part);
        if (!length && splitLength(part, &v, &unit)) {
            if (unit == "%")
                length = v / 100 * (across ? viewport_.width() : viewport_.height());
            else if (unit == "em" || unit == "ex")
                length = v * style.fontSize * (unit == "em" ? 1 : 0.5);
        }
        if (!length)
            break;
        out.push_back(*length);
    }
    return out;
}

TextScope Reader::textScope(const Node& n, const Style& style) const {
    TextScope scope;
    scope.x = textLengths(n.attr("x"), style, true);
    scope.y = textLengths(n.attr("y"), style, false);
    scope.dx = textLengths(n.attr("dx"), style, true);
    scope.dy = textLengths(n.attr("dy"), style, false);
    return scope;
}

void Reader::addRunText(const Node& n, const Style& style, const QString& text,
                        TextCollection& out) {
    if (text.isEmpty())
        return;
    TextPiece p{TextRun{}, style, &n, keepsSpace(n), out.open};
    p.run.font = fontOf(style);
    p.run.text = text;
    out.pieces.push_back(std::move(p));
    chargeText(n, text, style);
}

// Runs in document order, each with its element's style; the positions of `n` (when
// `positions`) reach every character inside it.
void Reader::collectRuns(const Node& n, const Style& style, bool positions, TextCollection& out) {
    const size_t open = out.open.size();
    if (positions)
        openScope(textScope(n, style), out);
    size_t t = 0;
    auto addText = [&](int upTo) {
        for (; t < n.texts.size() && n.texts[t].first <= upTo; ++t)
            addRunText(n, style, n.texts[t].second, out);
    };
    int childIndex = 0;
    for (const auto& c : n.children) {
        addText(childIndex++);
        if (hidden(*c) || c->ns != kSvgNs)
            continue;
        if (c->name == "tspan" || c->name == "flowSpan" || c->name == "a" ||
            c->name == "textPath") {
            if (c->name == "textPath")
                warn(*c, "text on a path is drawn along a straight line");
            collectRuns(*c, computeStyle(*c, style), positions, out);
        } else if (c->name == "tref") {
            if (const Node* target = byId(c->href())) {
                const Style refStyle = computeStyle(*c, style);
                const size_t outer = out.open.size();
                if (positions)
                    openScope(textScope(*c, refStyle), out);
                addRunText(*c, refStyle, target->allText(), out);
                out.open.resize(outer);
            }
        }
    }
    addText(childIndex);
    out.open.resize(open);
}

std::vector<TextOutline> Reader::layoutRuns(const Node& node, const Style& style,
                                            FontReport* fonts) {
    TextCollection collection;
    collectRuns(node, style, true, collection);
    collapseWhiteSpace(collection.pieces);
    assignPositions(collection);
    std::vector<TextRun> runs;
    for (const TextPiece& p : collection.pieces)
        runs.push_back(p.run);
    const std::vector<QPainterPath> paths = layoutText(runs, fonts);
    std::vector<TextOutline> outlines;
    for (size_t k = 0; k < collection.pieces.size(); ++k)
        outlines.emplace_back(paths[k], collection.pieces[k].style);
    return outlines;
}

// Inkscape's flowed text goes into the first shape of its flowRegion (of the last one, if there are
// several), a rectangle or else the shape's bounding box.
QRectF Reader::flowRegion(const Node& node) {
    QRectF region;
    for (const auto& c : node.children) {
        if (!c->is("flowRegion") || c->children.empty())
            continue;
        const Node& shape = *c->children.front();
        if (shape.is("rect")) {
            QTransform t;
            if (shape.has("transform"))
                t = parseTransform(shape, shape.attr("transform"));
            region = t.mapRect(QRectF(lengthAttr(shape, "x"), lengthAttr(shape, "y"),
                                      lengthAttr(shape, "width"), lengthAttr(shape, "height")));
            continue;
        }
        warn(shape,
             "flowed text into a shape other than a rectangle is wrapped "
             "into the shape's "
             "bounding box");
        BoxSink box;
        shapeGeometry(shape, box);
        region = box.box();
    }
    return region;
}

// The paragraphs of flowed text, each with the style of each of its runs.
void Reader::collectParagraphs(const Node& n, const Style& style,
                               std::vector<FlowParagraph>& paragraphs,
                               std::vector<std::vector<Style>>& styles) {
    for (const auto& c : n.children) {
        if (hidden(*c))
            continue;
        if (c->is("flowPara")) {
            TextCollection collection;
            collectRuns(*c, computeStyle(*c, style), false, collection);
            collapseWhiteSpace(collection.pieces);
            FlowParagraph para;
            std::vector<Style> st;
            for (const TextPiece& p : collection.pieces) {
                para.runs.push_back(p.run);
                st.push_back(p.style);
            }
            paragraphs.push_back(para);
            styles.push_back(st);
        } else if (c->is("flowDiv")) {
            collectParagraphs(*c, computeStyle(*c, style), paragraphs, styles);
        }
    }
}

std::vector<TextOutline> Reader::layoutFlowed(const Node& node, const Style& style,
                                              FontReport* fonts) {
    const QRectF region = flowRegion(node);
    std::vector<FlowParagraph> paragraphs;
    std::vector<std::vector<Style>> styles;
    collectParagraphs(node, style, paragraphs, styles);
    const auto laid = layoutFlow(paragraphs, region, style.lineHeight, fonts);
    std::vector<TextOutline> outlines;
    for (size_t p = 0; p < laid.size(); ++p)
        for (size_t r = 0; r < laid[p].size(); ++r)
            outlines.emplace_back(laid[p][r], styles[p][r]);
    return outlines;
}

// The families the file defines itself, as SVG fonts (<font-face font-family>).
void Reader::collectFontFaces(const Node& node) {
    if (node.is("font-face")) {
        const QString family = node.attr("font-family").trimmed().remove('"').remove('\'');
        if (!family.isEmpty())
            definedFonts_ << family;
    }
    for (const auto& c : node.children)
        collectFontFaces(*c);
}

// A stand-in of the same metrics is named; a font the file defines is no font to install.
void Reader::reportFonts(const Node& node, const FontReport& fonts) {
    for (const auto& [family, standIn] : fonts.substitutes)
        warn(node, QString("the font \"%1\" is not installed; \"%2\", which has the same "
                           "metrics, draws its text")
                       .arg(family, standIn));
    QStringList missing;
    for (const QString& family : fonts.missing) {
        if (definedFonts_.contains(family, Qt::CaseInsensitive))
            warn(node, QString("the font \"%1\" is an SVG font defined in the file, which Easel "
                               "does not draw; its text is drawn with another")
                           .arg(family));
        else
            missing << family;
    }
    for (const QString& family : missing)
        if (!missingFonts_.contains(family))
            missingFonts_ << family;
    for (const QString& family : missing)
        warn(node, QString("the font \"%1\" is not installed; its text is drawn with another")
                       .arg(family));
}

// Each run's outline becomes a path (or compound path) of the text's group, in its style.
void Reader::addTextOutlines(ArtId group, const std::vector<TextOutline>& outlines,
                             const QTransform& ctm) {
    for (const auto& [path, style] : outlines) {
        if (path.isEmpty())
            continue;
        AnchorBuilder builder;
        TransformingSink sink(ctm, builder);
        feedPath(path, sink);
        std::vector<Subpath> subpaths = builder.take();
        if (subpaths.empty())
            continue;
        Art run;
        if (!style.visible)
            run.hidden = true;
        applyStyle(run, style, ctm, path.boundingRect());
        // Glyphs are drawn by the non-zero rule whatever the text's fill-rule says.
        run.style.evenOdd = false;
        run.clipping = false;
        const ArtId id = makePath(std::move(run), subpaths);
        doc_.attach(id, group);
    }
}

ArtId Reader::makeText(const Node& node, const Context& inner) {
    if (!QGuiApplication::instance())
        fail(node, "text needs fonts, which this program has not loaded");
    const bool flowed = node.ns == kSvgNs && node.name == "flowRoot";
    textCtm_ = inner.ctm;

    Art g;
    g.type = ArtType::Group;
    common(node, g);
    g.text = true;
    g.toDocument = inner.ctm;
    g.source = serialize(node, true, node.parent);
    g.defs = referencedDefs(node);

    FontReport fonts;
    const std::vector<TextOutline> outlines =
        flowed ? layoutFlowed(node, inner.style, &fonts) : layoutRuns(node, inner.style, &fonts);
    reportFonts(node, fonts);

    const ArtId group = create(g);
    addTextOutlines(group, outlines, inner.ctm);
    return group;
}

void Reader::chargeText(const Node& node, const QString& text, const Style& style) {
    const double scale = std::sqrt(std::abs(textCtm_.determinant()));
    textExtent_ += double(text.size()) * style.fontSize * scale;
    if (!(textExtent_ <= kMaxTextExtent))
        fail(node, QString("the text is too large to outline: its characters times their font "
                           "size come to more than %1 points")
                       .arg(kMaxTextExtent, 0, 'g', 3));
}

}  // namespace easel::svg::input
