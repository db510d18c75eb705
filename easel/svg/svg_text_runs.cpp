#include <QGuiApplication>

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

// A new run in `owner`'s style; with its positions when it is the first run they apply to.
void startRun(std::vector<TextPiece>& pieces, const Style& s, const Node& owner,
              bool withPositions) {
    TextPiece p{TextRun{}, s, &owner};
    p.run.font = fontOf(s);
    if (withPositions) {
        p.run.x = lengthList(owner.attr("x"));
        p.run.y = lengthList(owner.attr("y"));
        p.run.dx = lengthList(owner.attr("dx"));
        p.run.dy = lengthList(owner.attr("dy"));
    }
    pieces.push_back(p);
}

// White space as browsers treat it: runs of blanks become one space, none at the
// ends of the text.
void collapseWhiteSpace(std::vector<TextPiece>& list, bool preserve) {
    bool lastSpace = true;
    for (TextPiece& p : list) {
        QString out;
        for (QChar c : p.run.text) {
            if (c == '\n' || c == '\r' || c == '\t')
                c = ' ';
            if (c == ' ' && !preserve) {
                if (lastSpace)
                    continue;
                lastSpace = true;
            } else {
                lastSpace = false;
            }
            out += c;
        }
        p.run.text = out;
    }
    for (auto it = list.rbegin(); it != list.rend() && !preserve; ++it) {
        while (it->run.text.endsWith(' '))
            it->run.text.chop(1);
        if (!it->run.text.isEmpty())
            break;
    }
}

}  // namespace

// Runs in document order, each with its element's style and own positions.
void Reader::collectRuns(const Node& n, const Style& style, bool positions,
                         std::vector<TextPiece>& pieces) {
    bool first = positions;
    size_t t = 0;
    auto addText = [&](int upTo) {
        while (t < n.texts.size() && n.texts[t].first <= upTo) {
            QString text = n.texts[t++].second;
            if (text.isEmpty())
                continue;
            startRun(pieces, style, n, first);
            first = false;
            pieces.back().run.text = text;
            chargeText(n, text, style);
        }
    };
    int childIndex = 0;
    for (const auto& c : n.children) {
        addText(childIndex);
        ++childIndex;
        if (hidden(*c) || c->ns != kSvgNs)
            continue;
        if (c->name == "tspan" || c->name == "flowSpan" || c->name == "a" ||
            c->name == "textPath") {
            if (c->name == "textPath")
                warn(*c, "text on a path is drawn along a straight line");
            if (first) {
                // Positions of the parent carry over to its first run.
                startRun(pieces, style, n, true);
                first = false;
            }
            collectRuns(*c, computeStyle(*c, style), true, pieces);
        } else if (c->name == "tref") {
            if (const Node* target = byId(c->href())) {
                startRun(pieces, computeStyle(*c, style), *c, true);
                pieces.back().run.text = target->allText();
                chargeText(*c, pieces.back().run.text, pieces.back().style);
            }
        }
    }
    addText(childIndex);
}

std::vector<TextOutline> Reader::layoutRuns(const Node& node, const Style& style, bool preserve,
                                            FontReport* fonts) {
    std::vector<TextPiece> pieces;
    collectRuns(node, style, true, pieces);
    collapseWhiteSpace(pieces, preserve);
    std::vector<TextRun> runs;
    for (const TextPiece& p : pieces)
        runs.push_back(p.run);
    const std::vector<QPainterPath> paths = layoutText(runs, fonts);
    std::vector<TextOutline> outlines;
    for (size_t k = 0; k < pieces.size(); ++k)
        outlines.emplace_back(paths[k], pieces[k].style);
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
void Reader::collectParagraphs(const Node& n, const Style& style, bool preserve,
                               std::vector<FlowParagraph>& paragraphs,
                               std::vector<std::vector<Style>>& styles) {
    for (const auto& c : n.children) {
        if (hidden(*c))
            continue;
        if (c->is("flowPara")) {
            std::vector<TextPiece> pieces;
            collectRuns(*c, computeStyle(*c, style), false, pieces);
            collapseWhiteSpace(pieces, preserve);
            FlowParagraph para;
            std::vector<Style> st;
            for (const TextPiece& p : pieces) {
                para.runs.push_back(p.run);
                st.push_back(p.style);
            }
            paragraphs.push_back(para);
            styles.push_back(st);
        } else if (c->is("flowDiv")) {
            collectParagraphs(*c, computeStyle(*c, style), preserve, paragraphs, styles);
        }
    }
}

std::vector<TextOutline> Reader::layoutFlowed(const Node& node, const Style& style, bool preserve,
                                              FontReport* fonts) {
    const QRectF region = flowRegion(node);
    std::vector<FlowParagraph> paragraphs;
    std::vector<std::vector<Style>> styles;
    collectParagraphs(node, style, preserve, paragraphs, styles);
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
    const bool preserve = node.attr("http://www.w3.org/XML/1998/namespace", "space") == "preserve";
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
        flowed ? layoutFlowed(node, inner.style, preserve, &fonts)
               : layoutRuns(node, inner.style, preserve, &fonts);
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
