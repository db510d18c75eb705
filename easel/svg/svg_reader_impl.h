#pragma once

// The SVG reader's own parts, shared by its files and by nothing else: the element tree it
// reads into, the computed style, and the Reader, whose members are defined across
// svg_reader.cpp (the dispatcher) and the svg_read_*.cpp files by concern.
//
// Everything here runs on the thread that called readSvg(); a Reader reads one file once.

#include <QHash>
#include <QPainterPath>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTransform>
#include <QVector>
#include <QXmlStreamAttributes>

#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "document.h"
#include "path_sink.h"
#include "svg_common.h"
#include "svg_css.h"
#include "svg_links.h"
#include "svg_text.h"

class QXmlStreamWriter;

namespace easel::svg::input {

using plugin::host::ColorKind;

// The most art one file may make (against <use> fanning out without end).
constexpr int kMaxArt = 2000000;
// The deepest nesting of elements Easel reads. Every pass over the tree (building it, style
// sheets, cascade, ids, drawing, writing) recurses, so the limit is applied as the tree is
// built, before any of them.
constexpr int kMaxNesting = 256;

// --- A small element tree, so that references (clip paths, use, gradients) may point
// forwards ---------------------------------------------------------------------------------

struct Node : CssElement {
    QString ns;
    QString name;
    QXmlStreamAttributes attrs;
    qint64 line = 0;
    Node* parent = nullptr;
    Node* previous = nullptr;
    int index = 1;  // among its siblings, 1 for the first
    std::vector<std::unique_ptr<Node>> children;
    // Character data, each piece with the number of child elements before it.
    std::vector<std::pair<int, QString>> texts;
    // The cascaded declarations: presentation attributes, style sheets, style="". Looked up
    // by Latin-1 names too, so that asking for a property makes no string.
    std::map<QString, QString, std::less<>> decl;

    bool is(const QString& local) const { return ns == kSvgNs && name == local; }
    // Names written in the code are compared as they are: every element is asked several.
    template <size_t N>
    bool is(const char (&local)[N]) const {
        return ns == kSvgNs && name == QLatin1String(local, N - 1);
    }
    QString attr(const QString& local) const { return attrs.value(QString(), local).toString(); }
    template <size_t N>
    QString attr(const char (&local)[N]) const {
        return attrs.value(QString(), QLatin1String(local, N - 1)).toString();
    }
    bool has(const QString& local) const { return attrs.hasAttribute(QString(), local); }
    template <size_t N>
    bool has(const char (&local)[N]) const {
        return !attrs.value(QString(), QLatin1String(local, N - 1)).isNull();
    }
    QString attr(const QString& n, const QString& local) const {
        return attrs.value(n, local).toString();
    }
    QString href() const {
        const QString h = attrs.value(kXlinkNs, "href").toString();
        return (h.isEmpty() ? attr("href") : h).trimmed();
    }
    QString prop(const QString& property) const {
        auto it = decl.find(property);
        return it == decl.end() ? QString() : it->second;
    }
    template <size_t N>
    QString prop(const char (&property)[N]) const {
        auto it = decl.find(QLatin1String(property, N - 1));
        return it == decl.end() ? QString() : it->second;
    }
    QString allText() const {
        QString t;
        for (const auto& piece : texts)
            t += piece.second;
        return t;
    }

    QString localName() const override { return name; }
    QString attribute(const QString& n) const override { return attr(n); }
    bool hasAttribute(const QString& n) const override { return has(n); }
    const CssElement* parentElement() const override { return parent; }
    const CssElement* previousSibling() const override { return previous; }
    int siblingIndex() const override { return index; }
};

struct ReadError {
    QString message;
    qint64 line = 0;
};

[[noreturn]] inline void fail(const Node& node, const QString& message) {
    throw ReadError{message, node.line};
}

// --- XML (svg_read_xml.cpp) and envelopes (svg_read_envelope.cpp) ---------------------------

// The element tree of an SVG file, gzipped or not; throws ReadError.
std::unique_ptr<Node> parseXml(const QByteArray& raw);
// The fingerprint of an envelope's bent art (see envelopeFingerprints).
QString displayFingerprint(const Node& envelope);

// --- Values (svg_read_values.cpp) -----------------------------------------------------------

// Numbers separated by blanks or commas; *ok false (and nothing) if any is not a number.
QVector<double> numberList(const QString& text, bool* ok);
// A length split into its number and unit; false if it is not one.
bool splitLength(const QString& text, double* value, QString* unit);
// A length in user units (CSS pixels); percentages and unknown units are not lengths here.
std::optional<double> userLength(const QString& text);
// Lengths in user units, up to the first that is not one.
std::vector<double> lengthList(const QString& text);
// A transform attribute; fails the read on text it cannot read.
QTransform parseTransform(const Node& node, const QString& text);
std::optional<QColor> parseColor(const QString& text);
// A CSS length or percentage as a fraction (0.5 for "50%"), as in opacities and offsets.
std::optional<double> fraction(const QString& text);

// --- Styles (svg_read_style.cpp) ------------------------------------------------------------

// The properties SVG also takes as attributes of the same name.
const QSet<QString>& presentationAttributes();
// Properties an element takes from its parent unless it sets them.
const QSet<QString>& inheritedProperties();

struct Paint {
    enum Kind { None, Color, CurrentColor, Server } kind = None;
    QColor color;
    QString ref;  // Server: the id it names
};

struct Style {
    Paint fill{Paint::Color, QColor(0, 0, 0), {}};
    double fillOpacity = 1;
    bool evenOdd = false;
    Paint stroke;
    double strokeOpacity = 1;
    double strokeWidth = 1;
    int16_t cap = 0;
    int16_t join = 0;
    double miter = 4;
    std::vector<double> dashes;
    double dashOffset = 0;
    QColor color{0, 0, 0};
    bool clipEvenOdd = false;
    bool visible = true;
    bool markers = false;  // marker-start, -mid or -end set
    // Text.
    QStringList families{"sans-serif"};
    double fontSize = 16;
    int fontWeight = 400;
    bool italic = false;
    int anchor = 0;
    double letterSpacing = 0;
    double wordSpacing = 0;
    double lineHeight = 1.25;
    // Not inherited: this element's own.
    double opacity = 1;
};

// One run of a text as it is collected: the run, its element's style, the element, whether
// its white space is kept (xml:space), and the positioning elements it lies in, outermost
// first (indices into TextCollection::scopes).
struct TextPiece {
    TextRun run;
    Style style;
    const Node* node;
    bool preserve = false;
    std::vector<int> scopes;
};

// An element's x, y, dx and dy lists, which reach every character inside it in order, its
// descendants' included; `used` counts the characters seen so far.
struct TextScope {
    std::vector<double> x, y, dx, dy;
    int used = 0;
};

struct TextCollection {
    std::vector<TextPiece> pieces;
    std::vector<TextScope> scopes;
    std::vector<int> open;  // the scopes of the elements being collected
};
// A run's outline as laid out, with the style it is drawn in.
using TextOutline = std::pair<QPainterPath, Style>;

// The cascade for every element: presentation attributes, then the style sheets' rules by
// selector weight and order, then style="", then !important rules.
void cascade(Node& node, const StyleSheet& sheet, StyleSheet::Session& session);
void collectStyleSheets(const Node& node, StyleSheet& sheet);

// --- Shapes (svg_read_shapes.cpp) -----------------------------------------------------------

// The user-space extent of an outline, for objectBoundingBox units.
class BoxSink : public PathSink {
public:
    void moveTo(const QPointF& p) override { add(p); }
    void lineTo(const QPointF& p) override { add(p); }
    void curveTo(const QPointF& c1, const QPointF& c2, const QPointF& p) override {
        path_.moveTo(last_);
        path_.cubicTo(c1, c2, p);
        add(p);
    }
    void closePath() override {}
    QRectF box() const {
        QRectF r = path_.boundingRect();
        if (any_)
            r = r.isNull() ? QRectF(lo_, hi_) : r.united(QRectF(lo_, hi_));
        return r;
    }

private:
    void add(const QPointF& p) {
        last_ = p;
        if (!any_) {
            lo_ = hi_ = p;
            any_ = true;
        }
        lo_ = QPointF(std::min(lo_.x(), p.x()), std::min(lo_.y(), p.y()));
        hi_ = QPointF(std::max(hi_.x(), p.x()), std::max(hi_.y(), p.y()));
    }
    QPainterPath path_;
    QPointF last_, lo_, hi_;
    bool any_ = false;
};

// Feeds a QPainterPath (cubics only, as Qt builds them) to a sink.
void feedPath(const QPainterPath& path, PathSink& sink);

// --- The reader -----------------------------------------------------------------------------

class Reader {
public:
    Reader(const QString& baseDir, const QString& document) : baseDir_(baseDir), links_(document) {}
    DocumentState read(const QByteArray& data);
    QStringList warnings() const { return warnings_; }
    QStringList missingFonts() const { return missingFonts_; }

private:
    struct Context {
        QTransform ctm;  // user space of the element's parent -> document
        Style style;
        int depth = 0;
    };

    void index(const Node& node);
    void readRoot(const Node& root);
    QTransform readPage(const Node& root, int16_t* units, QRectF* pageUser);
    void readArtboards(const Node& root, const QTransform& page, const QRectF& pageUser,
                       int16_t* units);
    void readLayers(const Node& root, const QTransform& page);
    void readChildren(const Node& parent, const Context& ctx, ArtId container);
    void readElement(const Node& node, const Context& ctx, ArtId container);
    bool needsLibrsvg(const Node& node, const Style& style) const;
    ArtId makeOwn(const Node& node, const Context& inner, bool* isGroup);
    ArtId makeFadingShape(const Node& node, const Context& inner, bool* isGroup);
    ArtId makeStrokeFirstShape(const Node& node, const Context& inner, bool* isGroup);
    ArtId makeFadingImage(const Node& node, const Context& inner, bool* isGroup);
    ArtId clipByProperty(const Node& node, ArtId made, bool isGroup, const QTransform& ctm);
    ArtId blendByProperty(const Node& node, ArtId made, bool isGroup);
    ArtId readUse(const Node& node, const Context& inner);
    // The elements reading `node` makes, with every <use> and clip path expanded, counted
    // before any is made; at most kMaxElements + 1.
    qint64 expandedSize(const Node& node, std::map<const Node*, qint64>& known,
                        std::set<const Node*>& open) const;
    // Counts a text's characters at its size against kMaxTextExtent.
    void chargeText(const Node& node, const QString& text, const Style& style);
    ArtId readViewport(const Node& node, const Node& contentNode, const Context& inner, double x,
                       double y, double w, double h);
    Style computeStyle(const Node& node, const Style& parent);
    void paintProperties(const Node& node, const Style& parent, Style& s);
    void strokeProperties(const Node& node, Style& s) const;
    Paint parsePaint(const QString& text, const Paint& inherited);
    std::optional<Gradient> gradient(const QString& id, const QRectF& bbox, const QTransform& ctm);
    std::vector<const Node*> gradientChain(const Node& g) const;
    bool shapeGeometry(const Node& node, PathSink& sink);
    void polyGeometry(const Node& node, PathSink& sink);
    ArtId makeShape(const Node& node, const Style& style, const QTransform& ctm);
    ArtId makePath(Art art, std::vector<Subpath>& subpaths);
    ArtId makeImage(const Node& node, const QTransform& ctm);
    bool readEmbeddedPicture(const Node& node, const QString& href, Art& art, double* w, double* h);
    bool linkPicture(const Node& node, QString href, Art& art, double* w, double* h);
    ArtId makeMesh(const Node& node, const QTransform& ctm);
    ArtId makeClipPath(const Node& owner, const QString& reference, const QTransform& ctm);
    ArtId makeRectClip(const QRectF& rect, const QTransform& ctm);
    ArtId makeEnvelope(const Node& node, const Context& inner);
    ArtId makeKept(const Node& node, const Context& inner, const QString& why);
    ArtId makeText(const Node& node, const Context& inner);
    void collectRuns(const Node& n, const Style& style, bool positions, TextCollection& out);
    void addRunText(const Node& n, const Style& style, const QString& text, TextCollection& out);
    TextScope textScope(const Node& n, const Style& style) const;
    std::vector<double> textLengths(const QString& text, const Style& style, bool across) const;
    std::vector<TextOutline> layoutRuns(const Node& node, const Style& style, FontReport* fonts);
    QRectF flowRegion(const Node& node);
    void collectParagraphs(const Node& n, const Style& style,
                           std::vector<FlowParagraph>& paragraphs,
                           std::vector<std::vector<Style>>& styles);
    std::vector<TextOutline> layoutFlowed(const Node& node, const Style& style, FontReport* fonts);
    void collectFontFaces(const Node& node);
    void reportFonts(const Node& node, const FontReport& fonts);
    void addTextOutlines(ArtId group, const std::vector<TextOutline>& outlines,
                         const QTransform& ctm);
    void applyStyle(Art& art, const Style& s, const QTransform& ctm, const QRectF& userBox);
    void common(const Node& node, Art& art) const;
    // An empty group standing for `node`; a fresh unnamed group holding `art`.
    ArtId newGroup(const Node& node);
    ArtId wrapInGroup(ArtId art);
    // An attribute's length in user units; percentages are of the root's viewport.
    double lengthAttr(const Node& node, const QString& name, double fallback = 0) const;
    double viewportLength(const QString& text, bool across) const;
    // What percentages of neither width nor height refer to.
    double diagonal() const {
        return std::hypot(viewport_.width(), viewport_.height()) / std::sqrt(2);
    }
    void warn(const Node& node, const QString& message);
    ArtId create(Art art) {
        if (++made_ > kMaxArt)
            throw ReadError{QString("the file makes more than %1 objects (a <use> that "
                                    "multiplies without end?)")
                                .arg(kMaxArt),
                            0};
        return doc_.createArt(std::move(art));
    }
    const Node* byId(const QString& ref) const {
        QString id = ref.trimmed();
        if (id.startsWith("url(")) {
            id = id.mid(4, id.indexOf(')') - 4).trimmed().remove('"').remove('\'');
        }
        if (!id.startsWith('#'))
            return nullptr;
        auto it = ids_.find(id.mid(1));
        return it == ids_.end() ? nullptr : it->second;
    }
    // Source of kept elements.
    QString serialize(const Node& node, bool asRoot, const Node* inheritFrom) const;
    void writeNode(QXmlStreamWriter& xml, const Node& node, bool asRoot,
                   const Node* inheritFrom) const;
    QString referencedDefs(const Node& node) const;

    static bool renders(const Node& node);
    static bool hidden(const Node& node) { return node.prop("display") == "none"; }

    QString baseDir_;
    svg::LinkLoopFinder links_;
    double textExtent_ = 0;
    QTransform textCtm_;
    Document doc_;
    // Looked up by hash: a drawing of many shapes names each of them.
    struct IdHash {
        size_t operator()(const QString& id) const { return qHash(id); }
    };
    std::unordered_map<QString, const Node*, IdHash> ids_;
    std::vector<const Node*> useStack_;
    QStringList warnings_;
    QStringList missingFonts_;
    QStringList definedFonts_;  // SVG fonts the file defines
    int made_ = 0;
    QSizeF viewport_{300, 150};          // the root's user-space size, for percentages
    QRectF pageArea_{0, 0, 225, 112.5};  // the root's viewport in document points
};

}  // namespace easel::svg::input
