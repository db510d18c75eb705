#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "bounded_read.h"
#include "kept_art.h"
#include "linked_picture.h"
#include "renderer.h"
#include "svg.h"
#include "svg_common.h"
#include "svg_css.h"
#include "svg_limits.h"
#include "svg_links.h"
#include "svg_path_data.h"
#include "svg_text.h"

namespace easel {

using namespace svg;
using plugin::host::ColorKind;

namespace {

// The largest picture Easel takes in: a side and the pixel count.
constexpr int kMaxPictureSide = 30000;
constexpr double kMaxPicturePixels = 200e6;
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
    std::vector<std::unique_ptr<Node>> children;
    // Character data, each piece with the number of child elements before it.
    std::vector<std::pair<int, QString>> texts;
    // The cascaded declarations: presentation attributes, style sheets, style="".
    std::map<QString, QString> decl;

    bool is(const QString& local) const { return ns == kSvgNs && name == local; }
    QString attr(const QString& local) const { return attrs.value(QString(), local).toString(); }
    bool has(const QString& local) const { return attrs.hasAttribute(QString(), local); }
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
};

struct ReadError {
    QString message;
    qint64 line = 0;
};

[[noreturn]] void fail(const Node& node, const QString& message) {
    throw ReadError{message, node.line};
}

std::unique_ptr<Node> parseXml(const QByteArray& raw) {
    QByteArray data;
    QString error;
    if (!unpackGzip(raw, kMaxUnpackedBytes, &data, &error))
        throw ReadError{error, 0};
    if (data.trimmed().isEmpty())
        throw ReadError{"the file is empty", 0};
    error = markupBeyondLimits(data);
    if (!error.isEmpty())
        throw ReadError{error, 0};
    QXmlStreamReader xml(data);
    std::unique_ptr<Node> root;
    std::vector<Node*> stack;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
            case QXmlStreamReader::StartElement: {
                if (stack.size() >= kMaxNesting)
                    throw ReadError{
                        QString("elements are nested more than %1 deep").arg(kMaxNesting),
                        xml.lineNumber()};
                auto node = std::make_unique<Node>();
                // Files written by hand often omit the SVG namespace; take them as SVG.
                node->ns = xml.namespaceUri().isEmpty() ? kSvgNs : xml.namespaceUri().toString();
                node->name = xml.name().toString();
                node->attrs = xml.attributes();
                node->line = xml.lineNumber();
                Node* made = node.get();
                if (stack.empty()) {
                    root = std::move(node);
                } else {
                    made->parent = stack.back();
                    if (!stack.back()->children.empty())
                        made->previous = stack.back()->children.back().get();
                    stack.back()->children.push_back(std::move(node));
                }
                stack.push_back(made);
                break;
            }
            case QXmlStreamReader::EndElement:
                stack.pop_back();
                break;
            case QXmlStreamReader::Characters:
                if (!stack.empty()) {
                    Node* n = stack.back();
                    n->texts.emplace_back(static_cast<int>(n->children.size()),
                                          xml.text().toString());
                }
                break;
            default:
                break;
        }
    }
    if (xml.hasError()) {
        throw ReadError{QString("column %1: %2").arg(xml.columnNumber()).arg(xml.errorString()),
                        xml.lineNumber()};
    }
    if (!root)
        throw ReadError{"the file holds no XML element", 0};
    return root;
}

// The fingerprint of an envelope's bent art (see envelopeFingerprints).
QString displayFingerprint(const Node& envelope) {
    static const QRegularExpression number("[-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?");
    static const QStringList geometry = {"d",  "points", "x",  "y",  "width", "height",
                                         "cx", "cy",     "r",  "rx", "ry",    "transform",
                                         "x1", "y1",     "x2", "y2"};
    static const QStringList paint = {"fill",         "stroke",        "opacity",
                                      "display",      "visibility",    "stroke-width",
                                      "fill-opacity", "stroke-opacity"};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    std::function<void(const Node&)> add = [&](const Node& n) {
        hash.addData(n.name.toUtf8());
        for (const QString& g : geometry) {
            if (!n.has(g))
                continue;
            hash.addData(g.toUtf8());
            auto m = number.globalMatch(n.attr(g));
            while (m.hasNext())
                hash.addData(QByteArray::number(std::round(m.next().captured().toDouble() * 100)));
        }
        std::map<QString, QString> style;
        for (const QString& p : paint)
            if (n.has(p))
                style[p] = n.attr(p).trimmed().toLower();
        for (const CssDeclaration& d : parseDeclarations(n.attr("style")))
            if (paint.contains(d.property))
                style[d.property] = d.value.trimmed().toLower();
        for (const auto& [k, v] : style)
            hash.addData((k + ":" + v + ";").toUtf8());
        hash.addData(QByteArray::number(qHash(n.href())));
        for (const auto& c : n.children)
            add(*c);
        hash.addData("/");
    };
    for (const auto& c : envelope.children) {
        if ((c->is("defs") && c->attrs.hasAttribute(kEaselNs, "contents")) ||
            (c->ns == kEaselNs && c->name == "mesh"))
            continue;
        add(*c);
    }
    return QString::fromLatin1(hash.result().toHex().left(16));
}

// --- Values --------------------------------------------------------------------------------

QVector<double> numberList(const QString& text, bool* ok) {
    QVector<double> out;
    *ok = true;
    static const QRegularExpression separators("[\\s,]+");
    for (const QString& part : text.split(separators, Qt::SkipEmptyParts)) {
        bool good = false;
        const double v = part.toDouble(&good);
        if (!good || !std::isfinite(v)) {
            *ok = false;
            return {};
        }
        out.push_back(v);
    }
    return out;
}

// A length split into its number and unit; false if it is not one.
bool splitLength(const QString& text, double* value, QString* unit) {
    static const QRegularExpression re(
        "^\\s*([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)\\s*([a-zA-Z%]*)\\s*$");
    const auto m = re.match(text);
    if (!m.hasMatch())
        return false;
    *value = m.captured(1).toDouble();
    *unit = m.captured(2);
    return std::isfinite(*value);
}

// A length in user units (CSS pixels); percentages and unknown units are not lengths here.
std::optional<double> userLength(const QString& text) {
    double v = 0;
    QString unit;
    if (!splitLength(text, &v, &unit) || unit == "%")
        return std::nullopt;
    const double ppu = pointsPerUnit(unit);
    if (ppu == 0)
        return std::nullopt;
    return v * ppu / 0.75;
}

QTransform parseTransform(const Node& node, const QString& text) {
    QTransform result;
    static const QRegularExpression item("\\s*,?\\s*([a-zA-Z]+)\\s*\\(([^)]*)\\)");
    int pos = 0;
    const QString trimmed = text.trimmed();
    while (pos < trimmed.size()) {
        const auto m = item.match(trimmed, pos, QRegularExpression::NormalMatch,
                                  QRegularExpression::AnchoredMatchOption);
        if (!m.hasMatch())
            fail(node, QString("transform \"%1\" cannot be read").arg(text));
        pos = m.capturedEnd();
        bool ok = false;
        const QVector<double> a = numberList(m.captured(2), &ok);
        const QString f = m.captured(1);
        QTransform t;
        auto need = [&](int low, int high) {
            if (!ok || a.size() < low || a.size() > high)
                fail(node, QString("transform \"%1\" cannot be read").arg(text));
        };
        if (f == "matrix") {
            need(6, 6);
            t = QTransform(a[0], a[1], a[2], a[3], a[4], a[5]);
        } else if (f == "translate") {
            need(1, 2);
            t = QTransform::fromTranslate(a[0], a.size() > 1 ? a[1] : 0);
        } else if (f == "scale") {
            need(1, 2);
            t = QTransform::fromScale(a[0], a.size() > 1 ? a[1] : a[0]);
        } else if (f == "rotate") {
            need(1, 3);
            if (a.size() == 2)
                need(1, 1);
            const double r = a[0] * M_PI / 180;
            const QTransform rot(std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0);
            if (a.size() == 3)
                t = QTransform::fromTranslate(-a[1], -a[2]) * rot *
                    QTransform::fromTranslate(a[1], a[2]);
            else
                t = rot;
        } else if (f == "skewX") {
            need(1, 1);
            t = QTransform(1, 0, std::tan(a[0] * M_PI / 180), 1, 0, 0);
        } else if (f == "skewY") {
            need(1, 1);
            t = QTransform(1, std::tan(a[0] * M_PI / 180), 0, 1, 0, 0);
        } else {
            fail(node, QString("transform \"%1\" cannot be read").arg(text));
        }
        // "A B" applies B first; in Qt's row-vector order that is B * A.
        result = t * result;
    }
    return result;
}

// --- Styles --------------------------------------------------------------------------------

// The properties SVG also takes as attributes of the same name.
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

std::optional<QColor> parseColor(const QString& text) {
    const QString t = text.trimmed();
    static const QRegularExpression rgb(
        "^rgba?\\(\\s*([\\d.]+)(%?)\\s*,?\\s*([\\d.]+)(%?)\\s*,?\\s*([\\d.]+)(%?)\\s*(?:[,/"
        "]\\s*([\\d.]+)(%?))?\\s*\\)$",
        QRegularExpression::CaseInsensitiveOption);
    const auto m = rgb.match(t);
    if (m.hasMatch()) {
        auto channel = [&](int k) {
            const double v = m.captured(k).toDouble();
            const double c = m.captured(k + 1).isEmpty() ? v : v * 255 / 100;
            return static_cast<int>(std::lround(std::clamp(c, 0.0, 255.0)));
        };
        QColor c(channel(1), channel(3), channel(5));
        if (!m.captured(7).isEmpty()) {
            double a = m.captured(7).toDouble();
            if (!m.captured(8).isEmpty())
                a /= 100;
            c.setAlphaF(std::clamp(a, 0.0, 1.0));
        }
        return c;
    }
    static const QRegularExpression hsl(
        "^hsla?\\(\\s*([-\\d.]+)(?:deg)?\\s*,?\\s*([\\d.]+)%\\s*,?\\s*([\\d.]+)%\\s*"
        "(?:[,/]\\s*([\\d.]+)(%?))?\\s*\\)$",
        QRegularExpression::CaseInsensitiveOption);
    const auto h = hsl.match(t);
    if (h.hasMatch()) {
        const double hue = std::fmod(std::fmod(h.captured(1).toDouble(), 360) + 360, 360) / 360;
        QColor c = QColor::fromHslF(hue, std::clamp(h.captured(2).toDouble() / 100, 0.0, 1.0),
                                    std::clamp(h.captured(3).toDouble() / 100, 0.0, 1.0));
        if (!h.captured(4).isEmpty())
            c.setAlphaF(std::clamp(h.captured(4).toDouble() / (h.captured(5).isEmpty() ? 1 : 100),
                                   0.0, 1.0));
        return c;
    }
    if (t.compare("transparent", Qt::CaseInsensitive) == 0)
        return QColor(0, 0, 0, 0);
    if (t.isEmpty() || !QColor::isValidColor(t))
        return std::nullopt;
    // #rgba and #rrggbbaa are CSS's; Qt reads #aarrggbb, so they are turned around.
    if (t.startsWith('#') && (t.size() == 5 || t.size() == 9)) {
        const int n = t.size() == 5 ? 1 : 2;
        auto part = [&](int k) {
            QString digits = t.mid(1 + k * n, n);
            if (n == 1)
                digits += digits;
            return digits.toInt(nullptr, 16);
        };
        return QColor(part(0), part(1), part(2), part(3));
    }
    return QColor(t);
}

// A CSS length or percentage as a fraction (0.5 for "50%"), as in opacities and offsets.
std::optional<double> fraction(const QString& text) {
    QString t = text.trimmed();
    bool percent = t.endsWith('%');
    if (percent)
        t.chop(1);
    bool ok = false;
    double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return percent ? v / 100 : v;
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
    void readChildren(const Node& parent, const Context& ctx, ArtId container);
    void readElement(const Node& node, const Context& ctx, ArtId container);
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
    Paint parsePaint(const QString& text, const Paint& inherited);
    std::optional<Gradient> gradient(const QString& id, const QRectF& bbox, const QTransform& ctm);
    bool shapeGeometry(const Node& node, PathSink& sink);
    ArtId makeShape(const Node& node, const Style& style, const QTransform& ctm);
    ArtId makePath(Art art, std::vector<Subpath>& subpaths);
    ArtId makeImage(const Node& node, const QTransform& ctm);
    ArtId makeMesh(const Node& node, const QTransform& ctm);
    ArtId makeClipPath(const Node& owner, const QString& reference, const QTransform& ctm);
    ArtId makeRectClip(const QRectF& rect, const QTransform& ctm);
    ArtId makeEnvelope(const Node& node, const Context& inner);
    ArtId makeKept(const Node& node, const Context& inner, const QString& why);
    ArtId makeText(const Node& node, const Context& inner);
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
    ArtId create(const Art& art) {
        if (++made_ > kMaxArt)
            throw ReadError{QString("the file makes more than %1 objects (a <use> that "
                                    "multiplies without end?)")
                                .arg(kMaxArt),
                            0};
        return doc_.createArt(art);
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
    std::map<QString, const Node*> ids_;
    std::vector<const Node*> useStack_;
    QStringList warnings_;
    QStringList missingFonts_;
    int made_ = 0;
    QSizeF viewport_{300, 150};          // the root's user-space size, for percentages
    QRectF pageArea_{0, 0, 225, 112.5};  // the root's viewport in document points
};

void Reader::warn(const Node& node, const QString& message) {
    const QString line =
        node.line > 0 ? QString("line %1: %2").arg(node.line).arg(message) : message;
    // One warning per kind of problem, with the first place it shows.
    for (const QString& w : warnings_)
        if (w.section(": ", 1) == message || w == message)
            return;
    warnings_ << line;
}

void Reader::index(const Node& node) {
    const QString id = node.attr("id");
    if (!id.isEmpty() && !ids_.count(id))
        ids_[id] = &node;
    for (const auto& c : node.children)
        index(*c);
}

double Reader::lengthAttr(const Node& node, const QString& name, double fallback) const {
    if (!node.has(name))
        return fallback;
    const QString text = node.attr(name).trimmed();
    std::optional<double> v = userLength(text);
    double number = 0;
    QString unit;
    if (!v && splitLength(text, &number, &unit)) {
        if (unit == "%") {
            static const QStringList across = {"x", "width", "cx", "rx", "x1", "x2", "dx"};
            static const QStringList down = {"y", "height", "cy", "ry", "y1", "y2", "dy"};
            const double extent = across.contains(name) ? viewport_.width()
                                  : down.contains(name) ? viewport_.height()
                                                        : diagonal();
            v = number / 100 * extent;
        } else if (unit == "em" || unit == "ex") {
            // The initial font size; lengths on shapes rarely use another.
            v = number * (unit == "em" ? 16 : 8);
        }
    }
    if (!v)
        fail(node, QString("%1=\"%2\" is not a length Easel can use").arg(name, node.attr(name)));
    return *v;
}

// A width or height given to a nested viewport: a percentage (or nothing, 100%) of the root's.
double Reader::viewportLength(const QString& text, bool across) const {
    if (text.isEmpty() || text.endsWith('%'))
        return (text.isEmpty() ? 1.0 : fraction(text).value_or(1)) *
               (across ? viewport_.width() : viewport_.height());
    return userLength(text).value_or(0);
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

// A gradient with its references followed: attributes and stops come from the first in the
// chain that has them.
std::optional<Gradient> Reader::gradient(const QString& id, const QRectF& bbox,
                                         const QTransform& ctm) {
    const Node* g = ids_.count(id) ? ids_.at(id) : nullptr;
    if (!g || !(g->is("linearGradient") || g->is("radialGradient")))
        return std::nullopt;
    std::vector<const Node*> chain;
    for (const Node* n = g; n && chain.size() < 16; n = byId(n->href())) {
        if (std::find(chain.begin(), chain.end(), n) != chain.end())
            break;
        if (n->is("linearGradient") || n->is("radialGradient"))
            chain.push_back(n);
    }
    auto attr = [&](const char* name, bool sameKind) -> std::optional<QString> {
        for (const Node* n : chain)
            if (n->has(name) && (!sameKind || n->name == g->name))
                return n->attr(name);
        return std::nullopt;
    };
    Gradient out;
    out.kind = g->is("linearGradient") ? Gradient::Linear : Gradient::Radial;
    for (const Node* n : chain) {
        bool any = false;
        for (const auto& c : n->children) {
            if (!c->is("stop"))
                continue;
            any = true;
            GradientStop stop;
            stop.offset = std::clamp(fraction(c->attr("offset")).value_or(0), 0.0, 1.0);
            if (!out.stops.empty())
                stop.offset = std::max(stop.offset, out.stops.back().offset);
            QString colorText = c->prop("stop-color");
            if (colorText.isEmpty() || colorText == "inherit")
                colorText = "black";
            if (colorText == "currentColor") {
                const auto cc = parseColor(c->prop("color"));
                stop.color = cc ? *cc : QColor(0, 0, 0);
            } else {
                const auto cc = parseColor(colorText);
                stop.color = cc ? *cc : QColor(0, 0, 0);
            }
            const double opacity =
                std::clamp(fraction(c->prop("stop-opacity")).value_or(1), 0.0, 1.0);
            stop.color.setAlphaF(stop.color.alphaF() * opacity);
            out.stops.push_back(stop);
        }
        if (any)
            break;
    }
    if (out.stops.empty())
        return Gradient{};  // paints nothing
    const bool boxUnits = attr("gradientUnits", false).value_or("") != "userSpaceOnUse";
    if (boxUnits && (bbox.width() <= 0 || bbox.height() <= 0)) {
        // A box of no area has no gradient space: the last stop's colour, as browsers do.
        Gradient solid;
        solid.kind = Gradient::Linear;
        solid.stops = {out.stops.back()};
        return solid;
    }
    auto coordinate = [&](const char* name, const QString& fallback, double extent) {
        const QString v = attr(name, true).value_or(fallback).trimmed();
        if (v.endsWith('%'))
            return fraction(v).value_or(0) * (boxUnits ? 1 : extent);
        if (boxUnits)
            return fraction(v).value_or(0);
        return userLength(v).value_or(0);
    };
    const double vw = viewport_.width(), vh = viewport_.height();
    const double vd = diagonal();
    if (out.kind == Gradient::Linear) {
        out.start = QPointF(coordinate("x1", "0%", vw), coordinate("y1", "0%", vh));
        out.end = QPointF(coordinate("x2", "100%", vw), coordinate("y2", "0%", vh));
    } else {
        out.start = QPointF(coordinate("cx", "50%", vw), coordinate("cy", "50%", vh));
        out.radius = coordinate("r", "50%", vd);
        const QString fx = attr("fx", true).value_or(""), fy = attr("fy", true).value_or("");
        out.end = QPointF(fx.isEmpty() ? out.start.x() : coordinate("fx", "50%", vw),
                          fy.isEmpty() ? out.start.y() : coordinate("fy", "50%", vh));
        out.focalRadius = coordinate("fr", "0%", vd);
        if (out.radius <= 0) {
            Gradient solid;
            solid.kind = Gradient::Linear;
            solid.stops = {out.stops.back()};
            return solid;
        }
    }
    const QString spread = attr("spreadMethod", false).value_or("pad");
    out.spread = spread == "reflect"  ? Gradient::Reflect
                 : spread == "repeat" ? Gradient::Repeat
                                      : Gradient::Pad;
    QTransform t;
    if (const auto text = attr("gradientTransform", false))
        t = parseTransform(*g, *text);
    if (boxUnits)
        t = t * QTransform(bbox.width(), 0, 0, bbox.height(), bbox.x(), bbox.y());
    out.toDocument = t * ctm;
    return out;
}

void Reader::applyStyle(Art& art, const Style& s, const QTransform& ctm, const QRectF& userBox) {
    PathStyle& p = art.style;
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
            p.fillOpacity = s.fillOpacity * alpha *
                            (g && g->stops.size() == 1 ? g->stops.front().color.alphaF() : 1);
            p.evenOdd = s.evenOdd;
        }
    }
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
            p.strokeWidth = s.strokeWidth * scale;
            p.lineCap = s.cap;
            p.lineJoin = s.join;
            p.miterLimit = s.miter;
            for (double d : s.dashes)
                art.paints.dashes.push_back(d * scale);
            if (!s.dashes.empty())
                art.paints.dashOffset = s.dashOffset * scale;
        }
    }
}

void Reader::common(const Node& node, Art& art) const {
    art.name = node.attr(kInkscapeNs, "label");
    if (art.name.isEmpty())
        art.name = node.attr("id");
    art.note = node.attr(kEaselNs, "note");
    art.hidden = hidden(node);
    art.locked = node.attr(kSodipodiNs, "insensitive") == "true";
}

ArtId Reader::newGroup(const Node& node) {
    Art g;
    g.type = ArtType::Group;
    common(node, g);
    return create(g);
}

ArtId Reader::wrapInGroup(ArtId art) {
    Art g;
    g.type = ArtType::Group;
    const ArtId group = create(g);
    doc_.attach(art, group);
    return group;
}

bool Reader::renders(const Node& node) {
    if (node.ns == kEaselNs)
        return node.name == "mesh";
    if (node.ns == kInkscapeNs)
        return false;
    if (node.ns != kSvgNs)
        return false;
    static const QSet<QString> skipped = {"defs",          "style",          "title",
                                          "desc",          "metadata",       "symbol",
                                          "clipPath",      "mask",           "marker",
                                          "pattern",       "linearGradient", "radialGradient",
                                          "filter",        "script",         "font",
                                          "font-face",     "cursor",         "view",
                                          "stop",          "hatch",          "solidcolor",
                                          "meshgradient",  "animate",        "animateTransform",
                                          "animateMotion", "animateColor",   "set",
                                          "mpath",         "color-profile",  "glyph",
                                          "missing-glyph", "hkern",          "vkern",
                                          "tref",          "flowRegion",     "flowPara",
                                          "flowSpan",      "flowDiv",        "tspan",
                                          "textPath"};
    return !skipped.contains(node.name);
}

// Feeds the element's outline, in its own user space; false if it is no shape.
bool Reader::shapeGeometry(const Node& node, PathSink& sink) {
    if (node.is("path")) {
        QString error;
        if (!parsePathData(node.attr("d"), sink, &error)) {
            // As browsers do: the path is drawn up to the error.
            warn(node, QString("%1; the path is drawn up to there").arg(error));
            sink.flush();
        }
        return true;
    }
    if (node.is("rect")) {
        const double x = lengthAttr(node, "x"), y = lengthAttr(node, "y");
        const double w = lengthAttr(node, "width"), h = lengthAttr(node, "height");
        if (w <= 0 || h <= 0)
            return true;
        double rx = node.has("rx") ? lengthAttr(node, "rx") : -1;
        double ry = node.has("ry") ? lengthAttr(node, "ry") : -1;
        if (rx < 0)
            rx = ry;
        if (ry < 0)
            ry = rx;
        rx = std::clamp(rx, 0.0, w / 2);
        ry = std::clamp(ry, 0.0, h / 2);
        if (rx <= 0 || ry <= 0) {
            sink.moveTo({x, y});
            sink.lineTo({x + w, y});
            sink.lineTo({x + w, y + h});
            sink.lineTo({x, y + h});
            sink.closePath();
        } else {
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
        return true;
    }
    if (node.is("circle") || node.is("ellipse")) {
        const double cx = lengthAttr(node, "cx"), cy = lengthAttr(node, "cy");
        double rx, ry;
        if (node.is("circle")) {
            rx = ry = lengthAttr(node, "r");
        } else {
            rx = node.has("rx") ? lengthAttr(node, "rx") : -1;
            ry = node.has("ry") ? lengthAttr(node, "ry") : -1;
            if (rx < 0)
                rx = ry;
            if (ry < 0)
                ry = rx;
        }
        if (rx <= 0 || ry <= 0)
            return true;
        const QPointF p[4] = {{cx + rx, cy}, {cx, cy + ry}, {cx - rx, cy}, {cx, cy - ry}};
        sink.moveTo(p[0]);
        for (int k = 0; k < 4; ++k)
            arcTo(sink, p[k], rx, ry, 0, false, true, p[(k + 1) % 4]);
        sink.closePath();
        sink.flush();
        return true;
    }
    if (node.is("line")) {
        sink.moveTo({lengthAttr(node, "x1"), lengthAttr(node, "y1")});
        sink.lineTo({lengthAttr(node, "x2"), lengthAttr(node, "y2")});
        sink.flush();
        return true;
    }
    if (node.is("polyline") || node.is("polygon")) {
        bool ok = false;
        const QVector<double> v = numberList(node.attr("points"), &ok);
        if (!ok || v.size() % 2 != 0)
            fail(node, QString("points=\"%1\" is not a list of coordinate pairs")
                           .arg(node.attr("points")));
        for (int k = 0; k + 1 < v.size(); k += 2) {
            if (k == 0)
                sink.moveTo({v[0], v[1]});
            else
                sink.lineTo({v[k], v[k + 1]});
        }
        if (node.is("polygon") && !v.isEmpty())
            sink.closePath();
        sink.flush();
        return true;
    }
    return false;
}

// One subpath (or none) makes a path, several a compound path of paths sharing `art`'s style.
ArtId Reader::makePath(Art art, std::vector<Subpath>& subpaths) {
    if (subpaths.size() <= 1) {
        art.type = ArtType::Path;
        if (!subpaths.empty()) {
            art.anchors = std::move(subpaths[0].anchors);
            art.closed = subpaths[0].closed;
        }
        return create(art);
    }
    art.type = ArtType::CompoundPath;
    const ArtId compound = create(art);
    for (Subpath& sp : subpaths) {
        Art part;
        part.type = ArtType::Path;
        part.anchors = std::move(sp.anchors);
        part.closed = sp.closed;
        part.style = art.style;
        part.paints = art.paints;
        const ArtId id = create(part);
        doc_.attach(id, compound);
    }
    return compound;
}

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
    Tee tee(toDocument, box);
    shapeGeometry(node, tee);
    std::vector<Subpath> subpaths = builder.take();
    if (subpaths.empty())
        return kNoArt;  // draws nothing
    Art art;
    common(node, art);
    if (!style.visible)
        art.hidden = true;
    applyStyle(art, style, ctm, box.box());
    return makePath(std::move(art), subpaths);
}

// Decodes a data: URI; false if it is not a valid one.
bool decodeDataUri(const QString& uri, QString* mime, QByteArray* bytes) {
    const int comma = uri.indexOf(',');
    if (!uri.startsWith("data:", Qt::CaseInsensitive) || comma < 0)
        return false;
    const QStringList params = uri.mid(5, comma - 5).split(';');
    *mime = params.value(0).trimmed().toLower();
    const bool base64 = params.contains("base64", Qt::CaseInsensitive);
    QByteArray payload = uri.mid(comma + 1).toLatin1();
    if (base64) {
        payload = payload.simplified().replace(' ', "");
        const auto r =
            QByteArray::fromBase64Encoding(payload, QByteArray::AbortOnBase64DecodingErrors);
        if (!r)
            return false;
        *bytes = *r;
    } else {
        *bytes = QByteArray::fromPercentEncoding(payload);
    }
    return !bytes->isEmpty();
}

// Bits per pixel as stored: a PNG's header says it exactly; other formats by Qt's reading.
int bitsPerPixel(const QByteArray& bytes, QImage::Format format) {
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    if (bytes.startsWith(signature) && bytes.size() >= 26 && bytes.mid(12, 4) == "IHDR") {
        const int depth = static_cast<unsigned char>(bytes[24]);
        const int colourType = static_cast<unsigned char>(bytes[25]);
        const int channels = colourType == 0   ? 1
                             : colourType == 2 ? 3
                             : colourType == 3 ? 1
                             : colourType == 4 ? 2
                                               : 4;
        return depth * channels;
    }
    switch (format) {
        case QImage::Format_Mono:
        case QImage::Format_MonoLSB:
            return 1;
        case QImage::Format_Indexed8:
        case QImage::Format_Grayscale8:
        case QImage::Format_Alpha8:
            return 8;
        case QImage::Format_RGB32:
        case QImage::Format_RGB888:
            return 24;
        default:
            return 32;
    }
}

ArtId Reader::makeImage(const Node& node, const QTransform& ctm) {
    QString href = node.href();
    Art art;
    common(node, art);
    art.toDocument = ctm;
    art.aspect = node.attr("preserveAspectRatio").trimmed();
    double w = lengthAttr(node, "width", -1), h = lengthAttr(node, "height", -1);
    if (href.isEmpty()) {
        warn(node, "an <image> without a picture (no href) draws nothing");
        return kNoArt;
    }
    auto checkSize = [&](const QSize& size) {
        if (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide ||
            double(size.width()) * size.height() > kMaxPicturePixels)
            fail(node, QString("<image> holds a picture of %1 x %2 pixels, more than Easel "
                               "takes (%3 pixels a side, %4 million in all)")
                           .arg(size.width())
                           .arg(size.height())
                           .arg(kMaxPictureSide)
                           .arg(kMaxPicturePixels / 1e6));
    };
    if (href.startsWith("data:", Qt::CaseInsensitive)) {
        art.type = ArtType::Raster;
        // Base64 takes four characters for three bytes.
        if (href.size() / 4 * 3 > kMaxDataUriBytes)
            fail(node, QString("<image> has a data: URI of more than %1, more than Easel takes")
                           .arg(byteLimitText(kMaxDataUriBytes)));
        QString mime;
        if (!decodeDataUri(href, &mime, &art.data))
            fail(node, "<image> has a data: URI that cannot be decoded");
        QBuffer buffer(&art.data);
        QImageReader reader(&buffer);
        // A drawing inside a drawing: kept as it is, drawn by librsvg. Whatever its type says,
        // a drawing never reaches Qt's SVG image plug-in, which would follow its links.
        if (mime == "image/svg+xml" || reader.format() == "svg" || reader.format() == "svgz")
            return makeKept(node, Context{ctm, Style{}, 0}, QString());
        const QSize size = reader.size();
        if (!reader.canRead() || !size.isValid())
            fail(node, QString("<image> holds a picture that cannot be read (%1)")
                           .arg(mime.isEmpty() ? "unknown type" : mime));
        checkSize(size);
        art.mimeType = mime.isEmpty() ? "image/" + QString(reader.format()) : mime;
        art.pixelWidth = size.width();
        art.pixelHeight = size.height();
        art.bitsPerPixel = bitsPerPixel(art.data, reader.imageFormat());
        if (w < 0)
            w = size.width();
        if (h < 0)
            h = size.height();
    } else {
        art.type = ArtType::Placed;
        const QUrl url(href);
        if (url.isLocalFile())
            href = url.toLocalFile();
        const bool local = url.scheme().isEmpty() || url.isLocalFile() || href.startsWith('/');
        if (local && QFileInfo(href).isRelative() && !baseDir_.isEmpty())
            href = QDir::cleanPath(QDir(baseDir_).absoluteFilePath(href));
        art.href = href;
        if (local) {
            const LinkedPicture picture = readLinkedPicture(href);
            if (picture.status == ReadStatus::Missing) {
                warn(node, QString("the linked image %1 is missing; a grey box stands in for it")
                               .arg(href));
            } else {
                if (picture.status != ReadStatus::Read || !picture.size.isValid())
                    fail(node, QString("the linked image %1 cannot be read%2")
                                   .arg(href, picture.error.isEmpty() ? QString()
                                                                      : ": " + picture.error));
                if (picture.svg) {
                    const QStringList loop = links_.loopThrough(href);
                    if (!loop.isEmpty()) {
                        warn(node, QString("the linked drawing %1 links back to a drawing being "
                                           "read (%2); it is left out")
                                       .arg(href, loop.join(" -> ")));
                        return kNoArt;
                    }
                } else {
                    checkSize(picture.size);
                }
                if (w < 0)
                    w = picture.size.width();
                if (h < 0)
                    h = picture.size.height();
            }
        } else {
            warn(node, QString("the linked image %1 is not a local file; a grey box stands in "
                               "for it")
                           .arg(href));
        }
        if (w < 0 || h < 0)
            fail(node, "a linked <image> needs its width and height");
    }
    if (w <= 0 || h <= 0)
        return kNoArt;
    art.frame = QRectF(lengthAttr(node, "x"), lengthAttr(node, "y"), w, h);
    return create(art);
}

ArtId Reader::makeMesh(const Node& node, const QTransform& ctm) {
    bool ok = false;
    const int columns = node.attr("columns").toInt(&ok);
    const int rows = ok ? node.attr("rows").toInt(&ok) : 0;
    const QVector<double> v = numberList(node.attr("points"), &ok);
    const int vertices = (columns + 1) * (rows + 1);
    if (!ok || columns < 1 || rows < 1 || columns > 4096 || rows > 4096 ||
        v.size() != vertices * 10)
        fail(node, "easel:mesh has a malformed grid");
    // Build the grid by inserting lines into one patch, then overwrite every vertex.
    Mesh mesh = Mesh::rectangle(Rect{0, 0, 1, 1});
    for (int c = 1; c < columns; ++c)
        mesh.insertU(c - 0.5);
    for (int r = 1; r < rows; ++r)
        mesh.insertV(r - 0.5);
    int k = 0;
    for (int j = 0; j <= rows; ++j) {
        for (int i = 0; i <= columns; ++i) {
            MeshVertex& mv = mesh.vertex(i, j);
            mv.p = ctm.map(QPointF(v[k], v[k + 1]));
            for (int t = 0; t < 4; ++t)
                mv.tangent[t] = ctm.map(QPointF(v[k + 2 + 2 * t], v[k + 3 + 2 * t]));
            k += 10;
        }
    }
    Art art;
    common(node, art);
    art.type = ArtType::Mesh;
    art.mesh = mesh;
    return create(art);
}

ArtId Reader::makeClipPath(const Node& owner, const QString& reference, const QTransform& ctm) {
    const Node* clip = byId(reference);
    if (!clip || !clip->is("clipPath")) {
        warn(owner,
             QString("clip-path=\"%1\" refers to no clipPath; drawn unclipped").arg(reference));
        return kNoArt;
    }
    const QTransform clipCtm =
        (clip->has("transform") ? parseTransform(*clip, clip->attr("transform")) : QTransform()) *
        ctm;
    const Style clipStyle = computeStyle(*clip, Style{});
    AnchorBuilder builder;
    bool evenOdd = clipStyle.clipEvenOdd;
    for (const auto& child : clip->children) {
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

// An envelope Easel wrote: its bent children are for other viewers; the envelope itself is
// its unbent contents and its mesh.
ArtId Reader::makeEnvelope(const Node& node, const Context& inner) {
    const QStringList numbers = node.attr(kEaselNs, "envelope").split(' ', Qt::SkipEmptyParts);
    bool ok = numbers.size() == 2;
    Art env;
    env.type = ArtType::Envelope;
    common(node, env);
    env.envelopeOptions = ok ? numbers[0].toInt(&ok) : 0;
    env.fidelity = ok ? numbers[1].toInt(&ok) : 0;
    if (!ok)
        fail(node, "easel:envelope needs its options and fidelity");

    const Node* contentsNode = nullptr;
    const Node* meshNode = nullptr;
    for (const auto& child : node.children) {
        if (child->is("defs") && child->attrs.hasAttribute(kEaselNs, "contents"))
            contentsNode = child.get();
        else if (child->ns == kEaselNs && child->name == "mesh")
            meshNode = child.get();
    }
    if (!contentsNode || !meshNode)
        fail(node, "an envelope needs its contents (<defs easel:contents>) and its easel:mesh");

    const QString stored = node.attr(kEaselNs, "bent");
    if (!stored.isEmpty() && stored != displayFingerprint(node)) {
        // Another editor changed the bent art: what it shows now is what the user made, so it
        // stays, as ordinary art; the unbent contents stay too, hidden, so nothing is lost.
        warn(node, QString("the envelope \"%1\" was changed by another editor; its art is kept "
                           "as it is now, and its unbent contents are kept hidden beside it")
                       .arg(env.name));
        const ArtId changed = newGroup(node);
        for (const auto& child : node.children)
            if (child.get() != contentsNode && child.get() != meshNode)
                readElement(*child, inner, changed);
        Art hiddenContents;
        hiddenContents.type = ArtType::Group;
        hiddenContents.name = env.name + " (unbent contents)";
        hiddenContents.hidden = true;
        const ArtId unbent = create(hiddenContents);
        readChildren(*contentsNode, inner, unbent);
        doc_.attach(unbent, changed);
        return changed;
    }

    // The contents are read into a scratch group and taken out of it.
    Art scratch;
    scratch.type = ArtType::Group;
    const ArtId holder = create(scratch);
    readChildren(*contentsNode, inner, holder);
    if (doc_.art(holder)->members.size() != 1)
        fail(*contentsNode, "an envelope's contents must be exactly one element");
    const ArtId contents = doc_.art(holder)->members.front();
    doc_.detach(contents);
    doc_.dispose(holder);
    const ArtId mesh = makeMesh(*meshNode, inner.ctm);

    const ArtId envelope = create(env);
    doc_.art(envelope)->contents = contents;
    doc_.art(envelope)->meshArt = mesh;
    doc_.art(contents)->parent = envelope;
    doc_.art(mesh)->parent = envelope;
    return envelope;
}

// --- Kept elements: their source, with what they refer to -----------------------------------

void Reader::writeNode(QXmlStreamWriter& xml, const Node& node, bool asRoot,
                       const Node* inheritFrom) const {
    xml.writeStartElement(node.ns, node.name);
    std::map<QString, QString> style;
    if (asRoot && inheritFrom) {
        // What the element inherits from where it sat, so that it draws the same alone.
        std::vector<const Node*> chain;
        for (const Node* a = inheritFrom; a; a = a->parent)
            chain.push_back(a);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            for (const auto& [k, v] : (*it)->decl)
                if (inheritedProperties().contains(k))
                    style[k] = v;
    }
    for (const auto& [k, v] : node.decl)
        style[k] = v;
    for (const QXmlStreamAttribute& a : node.attrs) {
        const QString name = a.name().toString();
        if (a.namespaceUri().isEmpty() &&
            (name == "style" || name == "class" || presentationAttributes().contains(name) ||
             (asRoot && name == "transform")))
            continue;
        if (a.namespaceUri().isEmpty())
            xml.writeAttribute(name, a.value().toString());
        else
            xml.writeAttribute(a.namespaceUri().toString(), name, a.value().toString());
    }
    if (!style.empty()) {
        QStringList parts;
        for (const auto& [k, v] : style)
            parts << k + ":" + v;
        xml.writeAttribute("style", parts.join(';'));
    }
    int child = 0;
    size_t text = 0;
    auto flushText = [&](int upTo) {
        while (text < node.texts.size() && node.texts[text].first <= upTo)
            xml.writeCharacters(node.texts[text++].second);
    };
    for (const auto& c : node.children) {
        flushText(child);
        writeNode(xml, *c, false, nullptr);
        ++child;
    }
    flushText(child);
    xml.writeEndElement();
}

QString Reader::serialize(const Node& node, bool asRoot, const Node* inheritFrom) const {
    QString out;
    QXmlStreamWriter xml(&out);
    xml.writeNamespace(kXlinkNs, "xlink");
    xml.writeNamespace(kInkscapeNs, "inkscape");
    xml.writeNamespace(kSodipodiNs, "sodipodi");
    xml.writeDefaultNamespace(kSvgNs);
    writeNode(xml, node, asRoot, inheritFrom);
    return out;
}

// Every element the node (and what it refers to, in turn) refers to by id, as one <defs>.
QString Reader::referencedDefs(const Node& node) const {
    std::vector<const Node*> found;
    std::set<const Node*> seen;
    std::set<const Node*> inside;
    std::function<void(const Node&)> markInside = [&](const Node& n) {
        inside.insert(&n);
        for (const auto& c : n.children)
            markInside(*c);
    };
    markInside(node);
    static const QRegularExpression url("url\\(\\s*['\"]?#([^'\")]+)['\"]?\\s*\\)");
    // What a found element refers to is scanned from a list, not by recursion: a chain of
    // references is as long as the file makes it.
    std::vector<const Node*> pending;
    std::function<void(const Node&)> scan = [&](const Node& n) {
        auto consider = [&](const QString& id) {
            auto it = ids_.find(id);
            if (it == ids_.end() || inside.count(it->second) || seen.count(it->second))
                return;
            seen.insert(it->second);
            found.push_back(it->second);
            pending.push_back(it->second);
        };
        for (const QXmlStreamAttribute& a : n.attrs) {
            const QString v = a.value().toString();
            if (a.name() == QLatin1String("href") && v.startsWith('#'))
                consider(v.mid(1));
            auto matches = url.globalMatch(v);
            while (matches.hasNext())
                consider(matches.next().captured(1));
        }
        for (const auto& [k, v] : n.decl) {
            auto matches = url.globalMatch(v);
            while (matches.hasNext())
                consider(matches.next().captured(1));
        }
        for (const auto& c : n.children)
            scan(*c);
    };
    scan(node);
    while (!pending.empty()) {
        const Node* next = pending.back();
        pending.pop_back();
        scan(*next);
    }
    if (found.empty())
        return QString();
    QString out;
    QXmlStreamWriter xml(&out);
    xml.writeNamespace(kXlinkNs, "xlink");
    xml.writeNamespace(kInkscapeNs, "inkscape");
    xml.writeNamespace(kSodipodiNs, "sodipodi");
    xml.writeDefaultNamespace(kSvgNs);
    xml.writeStartElement(kSvgNs, "defs");
    for (const Node* n : found)
        writeNode(xml, *n, false, nullptr);
    xml.writeEndElement();
    return out;
}

ArtId Reader::makeKept(const Node& node, const Context& inner, const QString& why) {
    Art art;
    art.type = kKeptArt;
    common(node, art);
    art.toDocument = inner.ctm;
    art.source = serialize(node, true, node.parent);
    art.defs = referencedDefs(node);
    QRectF extent;
    QString error;
    // Kept art is looked for over the page and as much again around it.
    const QRectF page = pageArea_.adjusted(-pageArea_.width() / 2, -pageArea_.height() / 2,
                                           pageArea_.width() / 2, pageArea_.height() / 2);
    const QRectF search = inner.ctm.isInvertible() ? inner.ctm.inverted().mapRect(page) : QRectF();
    if (!keptExtent(art.source, art.defs, search, &extent, &error)) {
        warn(node, QString("<%1> cannot be drawn (%2); it is kept in the document and written "
                           "back unchanged")
                       .arg(node.name, error));
    } else {
        art.frame = extent;
    }
    if (!why.isEmpty())
        warn(node, why);
    return create(art);
}

// --- Text ----------------------------------------------------------------------------------

namespace {

std::vector<double> lengthList(const QString& text) {
    std::vector<double> out;
    static const QRegularExpression separators("[\\s,]+");
    for (const QString& part : text.split(separators, Qt::SkipEmptyParts)) {
        const auto v = userLength(part);
        if (!v)
            return out;
        out.push_back(*v);
    }
    return out;
}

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

}  // namespace

ArtId Reader::makeText(const Node& node, const Context& inner) {
    if (!QGuiApplication::instance())
        fail(node, "text needs fonts, which this program has not loaded");
    struct Piece {
        TextRun run;
        Style style;
        const Node* node;
    };
    std::vector<Piece> pieces;
    QStringList missing;
    const bool preserve = node.attr("http://www.w3.org/XML/1998/namespace", "space") == "preserve";
    const bool flowed = node.ns == kSvgNs && node.name == "flowRoot";
    textCtm_ = inner.ctm;

    // Runs in document order, each with its element's style and own positions.
    std::function<void(const Node&, const Style&, bool)> collect =
        [&](const Node& n, const Style& style, bool positions) {
            auto startRun = [&](const Style& s, const Node& owner, bool withPositions) {
                Piece p{TextRun{}, s, &owner};
                p.run.font = fontOf(s);
                if (withPositions) {
                    p.run.x = lengthList(owner.attr("x"));
                    p.run.y = lengthList(owner.attr("y"));
                    p.run.dx = lengthList(owner.attr("dx"));
                    p.run.dy = lengthList(owner.attr("dy"));
                }
                pieces.push_back(p);
            };
            bool first = positions;
            size_t t = 0;
            int childIndex = 0;
            auto addText = [&](int upTo) {
                while (t < n.texts.size() && n.texts[t].first <= upTo) {
                    QString text = n.texts[t++].second;
                    if (text.isEmpty())
                        continue;
                    startRun(style, n, first);
                    first = false;
                    pieces.back().run.text = text;
                    chargeText(n, text, style);
                }
            };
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
                        startRun(style, n, true);
                        first = false;
                    }
                    collect(*c, computeStyle(*c, style), true);
                } else if (c->name == "tref") {
                    if (const Node* target = byId(c->href())) {
                        startRun(computeStyle(*c, style), *c, true);
                        pieces.back().run.text = target->allText();
                        chargeText(*c, pieces.back().run.text, pieces.back().style);
                    }
                }
            }
            addText(childIndex);
        };

    ArtId group = kNoArt;
    Art g;
    g.type = ArtType::Group;
    common(node, g);
    g.text = true;
    g.toDocument = inner.ctm;
    g.source = serialize(node, true, node.parent);
    g.defs = referencedDefs(node);

    std::vector<std::pair<QPainterPath, Style>> outlines;
    auto normalise = [&](std::vector<Piece>& list) {
        // White space as browsers treat it: runs of blanks become one space, none at the
        // ends of the text.
        bool lastSpace = true;
        for (Piece& p : list) {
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
    };

    if (!flowed) {
        collect(node, inner.style, true);
        normalise(pieces);
        std::vector<TextRun> runs;
        for (const Piece& p : pieces)
            runs.push_back(p.run);
        const std::vector<QPainterPath> paths = layoutText(runs, &missing);
        for (size_t k = 0; k < pieces.size(); ++k)
            outlines.emplace_back(paths[k], pieces[k].style);
    } else {
        // Inkscape's flowed text: the first rectangle of its flowRegion, paragraphs of spans.
        QRectF region;
        for (const auto& c : node.children) {
            if (c->is("flowRegion")) {
                for (const auto& shape : c->children) {
                    if (shape->is("rect")) {
                        QTransform t;
                        if (shape->has("transform"))
                            t = parseTransform(*shape, shape->attr("transform"));
                        region = t.mapRect(QRectF(lengthAttr(*shape, "x"), lengthAttr(*shape, "y"),
                                                  lengthAttr(*shape, "width"),
                                                  lengthAttr(*shape, "height")));
                        break;
                    }
                    warn(*shape,
                         "flowed text into a shape other than a rectangle is "
                         "wrapped into the shape's bounding box");
                    BoxSink box;
                    shapeGeometry(*shape, box);
                    region = box.box();
                    break;
                }
            }
        }
        std::vector<FlowParagraph> paragraphs;
        std::vector<std::vector<Style>> styles;
        std::function<void(const Node&, const Style&)> paragraphsOf = [&](const Node& n,
                                                                          const Style& style) {
            for (const auto& c : n.children) {
                if (hidden(*c))
                    continue;
                if (c->is("flowPara")) {
                    pieces.clear();
                    const Style ps = computeStyle(*c, style);
                    collect(*c, ps, false);
                    normalise(pieces);
                    FlowParagraph para;
                    std::vector<Style> st;
                    for (const Piece& p : pieces) {
                        para.runs.push_back(p.run);
                        st.push_back(p.style);
                    }
                    paragraphs.push_back(para);
                    styles.push_back(st);
                } else if (c->is("flowDiv")) {
                    paragraphsOf(*c, computeStyle(*c, style));
                }
            }
        };
        paragraphsOf(node, inner.style);
        const auto laid = layoutFlow(paragraphs, region, inner.style.lineHeight, &missing);
        for (size_t p = 0; p < laid.size(); ++p)
            for (size_t r = 0; r < laid[p].size(); ++r)
                outlines.emplace_back(laid[p][r], styles[p][r]);
    }
    for (const QString& family : missing)
        if (!missingFonts_.contains(family))
            missingFonts_ << family;
    for (const QString& family : missing)
        warn(node, QString("the font \"%1\" is not installed; its text is drawn with another")
                       .arg(family));

    group = create(g);
    for (const auto& [path, style] : outlines) {
        if (path.isEmpty())
            continue;
        AnchorBuilder builder;
        TransformingSink sink(inner.ctm, builder);
        feedPath(path, sink);
        std::vector<Subpath> subpaths = builder.take();
        if (subpaths.empty())
            continue;
        Art run;
        if (!style.visible)
            run.hidden = true;
        applyStyle(run, style, inner.ctm, path.boundingRect());
        // Glyphs are drawn by the non-zero rule whatever the text's fill-rule says.
        run.style.evenOdd = false;
        run.clipping = false;
        const ArtId id = makePath(std::move(run), subpaths);
        doc_.attach(id, group);
    }
    return group;
}

// The transform from a viewport's content (viewBox) to the user space around it.
QTransform viewBoxTransform(const Node& node, double x, double y, double w, double h) {
    QTransform t = QTransform::fromTranslate(x, y);
    if (!node.has("viewBox"))
        return t;
    bool ok = false;
    const QVector<double> vb = numberList(node.attr("viewBox"), &ok);
    if (!ok || vb.size() != 4 || vb[2] <= 0 || vb[3] <= 0)
        return t;
    double sx = w / vb[2], sy = h / vb[3];
    const QStringList words =
        node.attr("preserveAspectRatio").simplified().split(' ', Qt::SkipEmptyParts);
    const QString align = words.value(words.value(0) == "defer" ? 1 : 0, "xMidYMid");
    const bool slice = words.contains("slice");
    double tx = x - vb[0] * sx, ty = y - vb[1] * sy;
    if (align != "none") {
        const double s = slice ? std::max(sx, sy) : std::min(sx, sy);
        sx = sy = s;
        tx = x - vb[0] * s;
        ty = y - vb[1] * s;
        const double roomX = w - vb[2] * s, roomY = h - vb[3] * s;
        if (align.contains("xMid"))
            tx += roomX / 2;
        else if (align.contains("xMax"))
            tx += roomX;
        if (align.contains("YMid"))
            ty += roomY / 2;
        else if (align.contains("YMax"))
            ty += roomY;
    }
    return QTransform(sx, 0, 0, sy, tx, ty);
}

ArtId Reader::readViewport(const Node& node, const Node& contentNode, const Context& inner,
                           double x, double y, double w, double h) {
    if (w <= 0 || h <= 0)
        return kNoArt;
    const ArtId group = newGroup(node);
    Context content = inner;
    content.ctm = viewBoxTransform(contentNode, x, y, w, h) * inner.ctm;
    if (&contentNode != &node)
        content.style = computeStyle(contentNode, inner.style);
    readChildren(contentNode, content, group);
    const QString overflow = contentNode.prop("overflow");
    if (overflow != "visible" && overflow != "auto") {
        doc_.art(group)->clipped = true;
        doc_.attach(makeRectClip(QRectF(x, y, w, h), inner.ctm), group, 0);
    }
    return group;
}

ArtId Reader::readUse(const Node& node, const Context& inner) {
    const QString href = node.href();
    const Node* target = byId(href.startsWith('#') ? href : QString());
    if (!target) {
        if (!href.startsWith('#') && !href.isEmpty())
            warn(node, QString("<use> of \"%1\", in another file, is not drawn").arg(href));
        else
            warn(node, QString("<use> refers to \"%1\", which is not in the file").arg(href));
        return kNoArt;
    }
    if (std::find(useStack_.begin(), useStack_.end(), target) != useStack_.end())
        fail(node, QString("<use> of \"%1\" refers back to itself (a reference loop)").arg(href));
    if (useStack_.size() > 64)
        fail(node, QString("<use> of \"%1\" ends a chain of more than 64 <use>").arg(href));
    for (const Node* a = &node; a; a = a->parent)
        if (a == target)
            fail(node, QString("<use> of \"%1\" sits inside what it refers to (a reference loop)")
                           .arg(href));
    Context ref = inner;
    ref.ctm = QTransform::fromTranslate(lengthAttr(node, "x"), lengthAttr(node, "y")) * inner.ctm;
    useStack_.push_back(target);
    ArtId made = kNoArt;
    if (target->is("symbol") || target->is("svg")) {
        // The <use>'s own size wins over the symbol's.
        auto given = [&](const char* name) {
            return node.has(name) ? node.attr(name) : target->attr(name);
        };
        Context symbolCtx = ref;
        symbolCtx.ctm = ref.ctm;
        if (target->has("transform"))
            symbolCtx.ctm = parseTransform(*target, target->attr("transform")) * ref.ctm;
        made = readViewport(node, *target, symbolCtx, 0, 0, viewportLength(given("width"), true),
                            viewportLength(given("height"), false));
    } else {
        made = newGroup(node);
        readElement(*target, ref, made);
    }
    useStack_.pop_back();
    return made;
}

qint64 Reader::expandedSize(const Node& node, std::map<const Node*, qint64>& known,
                            std::set<const Node*>& open) const {
    const auto it = known.find(&node);
    if (it != known.end())
        return it->second;
    // A reference loop, or nesting deeper than reading ever goes: both are refused when read.
    if (open.size() > 512 || !open.insert(&node).second)
        return 0;
    qint64 n = 1;
    auto add = [&](qint64 more) { n = std::min(n + more, kMaxElements + 1); };
    for (const auto& c : node.children)
        add(expandedSize(*c, known, open));
    if (node.is("use"))
        if (const Node* target = byId(node.href()))
            add(expandedSize(*target, known, open));
    if (const Node* clip = byId(node.prop("clip-path")))
        add(expandedSize(*clip, known, open));
    open.erase(&node);
    known[&node] = n;
    return n;
}

void Reader::chargeText(const Node& node, const QString& text, const Style& style) {
    const double scale = std::sqrt(std::abs(textCtm_.determinant()));
    textExtent_ += double(text.size()) * style.fontSize * scale;
    if (!(textExtent_ <= kMaxTextExtent))
        fail(node, QString("the text is too large to outline: its characters times their font "
                           "size come to more than %1 points")
                       .arg(kMaxTextExtent, 0, 'g', 3));
}

bool passesConditions(const Node& node) {
    if (node.has("requiredExtensions") || node.has("requiredFormats") || node.has("requiredFonts"))
        return false;
    if (node.has("requiredFeatures")) {
        // Features of SVG 1.1 other than the dynamic ones.
        for (const QString& f : node.attr("requiredFeatures").split(' ', Qt::SkipEmptyParts))
            if (f.contains("Script") || f.contains("Animation") || f.contains("Cursor"))
                return false;
    }
    if (node.has("systemLanguage")) {
        bool any = false;
        for (const QString& lang : node.attr("systemLanguage").split(',', Qt::SkipEmptyParts))
            any = any || lang.trimmed().startsWith("en");
        return any;
    }
    return true;
}

void Reader::readChildren(const Node& parent, const Context& ctx, ArtId container) {
    for (const auto& child : parent.children)
        readElement(*child, ctx, container);
}

void Reader::readElement(const Node& node, const Context& ctx, ArtId container) {
    if (node.ns == kSvgNs && (node.name.startsWith("animate") || node.name == "set")) {
        warn(node, "animation is not played; the drawing shows its first moment");
        return;
    }
    if (!renders(node))
        return;
    if (ctx.depth > kMaxNesting)  // reached through <use>, which repeats nesting
        fail(node, QString("elements are nested more than %1 deep").arg(kMaxNesting));
    Context inner = ctx;
    inner.depth = ctx.depth + 1;
    inner.style = computeStyle(node, ctx.style);
    if (node.has("transform"))
        inner.ctm = parseTransform(node, node.attr("transform")) * ctx.ctm;

    const QString mask = node.prop("mask"), filter = node.prop("filter");
    const bool masked = !mask.isEmpty() && mask != "none";
    const bool filtered = !filter.isEmpty() && filter != "none";
    const Node* clipNode = byId(node.prop("clip-path"));
    const bool boxClip = clipNode && clipNode->attr("clipPathUnits") == "objectBoundingBox";
    bool clipWithText = false;
    if (clipNode)
        for (const auto& c : clipNode->children)
            clipWithText = clipWithText || c->is("text") || c->is("use") || c->has("clip-path");
    auto paintServer = [&](const Paint& p) {
        if (p.kind != Paint::Server)
            return false;
        const Node* server = ids_.at(p.ref);
        return !(server->is("linearGradient") || server->is("radialGradient"));
    };
    const bool shape = node.is("path") || node.is("rect") || node.is("circle") ||
                       node.is("ellipse") || node.is("line") || node.is("polyline") ||
                       node.is("polygon");
    const bool textual = node.is("text") || node.is("flowRoot");
    const bool knownKind = shape || textual || node.is("g") || node.is("a") || node.is("use") ||
                           node.is("image") || node.is("svg") || node.is("switch") ||
                           (node.ns == kEaselNs && node.name == "mesh");

    ArtId made = kNoArt;
    bool isGroup = false;
    if (masked || filtered || boxClip || clipWithText ||
        ((shape || textual) &&
         (paintServer(inner.style.fill) || paintServer(inner.style.stroke))) ||
        (shape && inner.style.markers && !node.is("rect") && !node.is("circle") &&
         !node.is("ellipse"))) {
        // Drawn by librsvg from the element's own source, bent as a picture.
        made = makeKept(node, ctx, QString());
    } else if (!knownKind) {
        made =
            makeKept(node, ctx,
                     QString("<%1> is kept as it is and drawn as librsvg draws it").arg(node.name));
    } else if (node.is("g") && node.attrs.hasAttribute(kEaselNs, "envelope")) {
        made = makeEnvelope(node, inner);
    } else if (node.is("g") || node.is("a")) {
        made = newGroup(node);
        isGroup = true;
        readChildren(node, inner, made);
    } else if (node.is("switch")) {
        made = newGroup(node);
        isGroup = true;
        for (const auto& c : node.children) {
            if (c->ns == kSvgNs && renders(*c) && passesConditions(*c)) {
                readElement(*c, inner, made);
                break;
            }
        }
    } else if (node.is("svg")) {
        made = readViewport(node, node, inner, lengthAttr(node, "x"), lengthAttr(node, "y"),
                            viewportLength(node.attr("width"), true),
                            viewportLength(node.attr("height"), false));
        isGroup = made != kNoArt;
    } else if (node.is("use")) {
        made = readUse(node, inner);
        isGroup = made != kNoArt;
    } else if (node.is("image")) {
        made = makeImage(node, inner.ctm);
        if (made != kNoArt && !inner.style.visible)
            doc_.art(made)->hidden = true;
        if (made != kNoArt && inner.style.opacity < 1) {
            // A picture fades as a layer of its own.
            made = wrapInGroup(made);
            isGroup = true;
        }
    } else if (textual) {
        made = makeText(node, inner);
        isGroup = true;
    } else if (node.ns == kEaselNs && node.name == "mesh") {
        made = makeMesh(node, inner.ctm);
    } else {
        const bool both = inner.style.fill.kind != Paint::None &&
                          inner.style.stroke.kind != Paint::None && inner.style.opacity < 1;
        Style own = inner.style;
        if (!both) {
            own.fillOpacity *= own.opacity;
            own.strokeOpacity *= own.opacity;
            own.opacity = 1;
        }
        made = makeShape(node, own, inner.ctm);
        if (made != kNoArt && both) {
            // Fill and stroke overlap: the shape fades as one.
            made = wrapInGroup(made);
            isGroup = true;
        }
    }
    if (made == kNoArt)
        return;
    Art* art = doc_.art(made);
    if (isGroup && art->type == ArtType::Group && inner.style.opacity < 1)
        art->opacity = inner.style.opacity;
    if (art->type != kKeptArt && clipNode) {
        const ArtId clipArt = makeClipPath(node, node.prop("clip-path"), inner.ctm);
        if (clipArt != kNoArt) {
            const ArtId group = !isGroup || doc_.art(made)->text ? wrapInGroup(made) : made;
            doc_.art(group)->clipped = true;
            doc_.attach(clipArt, group, 0);
            made = group;
        }
    } else if (art->type != kKeptArt && !node.prop("clip-path").isEmpty() &&
               node.prop("clip-path") != "none") {
        warn(node, QString("clip-path=\"%1\" refers to no clipPath; drawn unclipped")
                       .arg(node.prop("clip-path")));
    }
    doc_.attach(made, container);
}

void Reader::readRoot(const Node& root) {
    if (!root.is("svg"))
        fail(root, QString("this is not an SVG file (its root element is <%1>)").arg(root.name));

    // The page: viewBox, width and height, in points.
    bool ok = true;
    QVector<double> vb;
    if (root.has("viewBox")) {
        vb = numberList(root.attr("viewBox"), &ok);
        if (!ok || vb.size() != 4 || vb[2] <= 0 || vb[3] <= 0)
            fail(root,
                 QString("viewBox=\"%1\" is not a usable view box").arg(root.attr("viewBox")));
    }
    int16_t units = -1;
    auto size = [&](const char* name, double viewBoxSize, double fallbackPx) {
        double v = 0;
        QString unit;
        if (root.has(name) && splitLength(root.attr(name), &v, &unit) && unit != "%") {
            const double ppu = pointsPerUnit(unit);
            if (ppu == 0 || v <= 0)
                fail(root, QString("%1=\"%2\" is not a usable size").arg(name, root.attr(name)));
            if (units < 0)
                units = rulerUnitFromName(unit.isEmpty() ? "px" : unit);
            return v * ppu;
        }
        return (viewBoxSize > 0 ? viewBoxSize : fallbackPx) * 0.75;
    };
    const double widthPt = size("width", vb.isEmpty() ? 0 : vb[2], 300);
    const double heightPt = size("height", vb.isEmpty() ? 0 : vb[3], 150);
    if (vb.isEmpty())
        vb = {0, 0, widthPt / 0.75, heightPt / 0.75};
    viewport_ = QSizeF(vb[2], vb[3]);
    pageArea_ = QRectF(0, 0, widthPt, heightPt);
    double sx = widthPt / vb[2], sy = heightPt / vb[3];
    // The view box sits in the page as preserveAspectRatio says; the page keeps its size.
    QRectF pageUser(vb[0], vb[1], vb[2], vb[3]);
    const QStringList aspect =
        root.attr("preserveAspectRatio").simplified().split(' ', Qt::SkipEmptyParts);
    const QString align = aspect.value(aspect.value(0) == "defer" ? 1 : 0, "xMidYMid");
    if (align != "none") {
        const double scale = aspect.contains("slice") ? std::max(sx, sy) : std::min(sx, sy);
        const double roomX = widthPt / scale - vb[2], roomY = heightPt / scale - vb[3];
        const double fx = align.contains("xMin") ? 0 : align.contains("xMax") ? 1 : 0.5;
        const double fy = align.contains("YMin") ? 0 : align.contains("YMax") ? 1 : 0.5;
        pageUser =
            QRectF(vb[0] - roomX * fx, vb[1] - roomY * fy, widthPt / scale, heightPt / scale);
        sx = sy = scale;
    }
    const QTransform page(sx, 0, 0, -sy, 0, sy * vb[3]);

    auto toRect = [&](const QRectF& user) {
        const QRectF r = page.mapRect(user).normalized();
        return Rect{r.left(), r.top(), r.right(), r.bottom()};
    };

    // Inkscape's named view: document units and pages.
    const Node* view = nullptr;
    for (const auto& c : root.children)
        if (c->ns == kSodipodiNs && c->name == "namedview")
            view = c.get();
    if (view) {
        const int16_t named = rulerUnitFromName(view->attr(kInkscapeNs, "document-units"));
        if (named >= 0)
            units = named;
        for (const auto& c : view->children) {
            if (c->ns != kInkscapeNs || c->name != "page")
                continue;
            bool good = true;
            QVector<double> r;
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
    if (doc_.artboards().empty())
        doc_.addArtboard(QString(), toRect(pageUser));
    if (view) {
        bool good = false;
        const int active = view->attr(kEaselNs, "active-artboard").toInt(&good);
        if (good && active >= 0 && active < static_cast<int>(doc_.artboards().size()))
            doc_.setActiveArtboard(active);
    }
    doc_.setRulerUnits(units >= 0 ? units : plugin::host::RulerUnit::Points);

    // Layers, and art outside them in layers of their own.
    Context ctx;
    ctx.ctm = page;
    ctx.style = computeStyle(root, Style{});
    LayerId loose = 0;
    for (const auto& c : root.children) {
        const Node& n = *c;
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
            inner.style = computeStyle(n, ctx.style);
            if (n.has("transform"))
                inner.ctm = parseTransform(n, n.attr("transform")) * ctx.ctm;
            readChildren(n, inner, l->group);
            if (inner.style.opacity < 1)
                doc_.art(l->group)->opacity = inner.style.opacity;
            loose = 0;
        } else if (renders(n)) {
            if (loose == 0)
                loose = doc_.addLayer(QString("Layer %1").arg(doc_.layers().size() + 1));
            readElement(n, ctx, doc_.layer(loose)->group);
        }
    }
    if (doc_.layers().empty())
        doc_.addLayer("Layer 1");
}

DocumentState Reader::read(const QByteArray& data) {
    const std::unique_ptr<Node> root = parseXml(data);
    StyleSheet sheet;
    collectStyleSheets(*root, sheet);
    StyleSheet::Session session;
    cascade(*root, sheet, session);
    index(*root);
    std::map<const Node*, qint64> sizes;
    std::set<const Node*> open;
    if (expandedSize(*root, sizes, open) > kMaxElements)
        throw ReadError{QString("the file would make more than %1 elements once its <use> "
                                "references are expanded, more than Easel takes")
                            .arg(kMaxElements),
                        0};
    readRoot(*root);
    return doc_.state();
}

}  // namespace

bool readSvg(const QByteArray& data, const QString& fileName, const QString& baseDir,
             Document* document, QString* error, QStringList* warnings, QStringList* missingFonts) {
    try {
        Reader reader(baseDir, QDir(baseDir).absoluteFilePath(fileName));
        DocumentState state = reader.read(data);
        *document = Document(std::move(state));
        if (missingFonts)
            *missingFonts = reader.missingFonts();
        if (warnings) {
            warnings->clear();
            for (const QString& w : reader.warnings()) {
                // "line N: text" becomes "file:N: text", as errors are named.
                static const QRegularExpression line("^line (\\d+): ");
                const auto m = line.match(w);
                *warnings << (m.hasMatch()
                                  ? QString("%1:%2: %3")
                                        .arg(fileName, m.captured(1), w.mid(m.capturedLength()))
                                  : QString("%1: %2").arg(fileName, w));
            }
        }
        return true;
    } catch (const ReadError& e) {
        if (error) {
            *error = e.line > 0 ? QString("%1:%2: %3").arg(fileName).arg(e.line).arg(e.message)
                                : QString("%1: %2").arg(fileName, e.message);
        }
    } catch (const std::exception& e) {
        if (error)
            *error = QString("%1: %2").arg(fileName, QString::fromLocal8Bit(e.what()));
    }
    return false;
}

namespace svg {

QStringList envelopeFingerprints(const QByteArray& data) {
    QStringList out;
    try {
        const std::unique_ptr<Node> root = parseXml(data);
        std::function<void(const Node&)> find = [&](const Node& n) {
            // Every envelope, nested ones too, in the order their start tags appear.
            if (n.is("g") && n.attrs.hasAttribute(kEaselNs, "envelope"))
                out << displayFingerprint(n);
            for (const auto& c : n.children)
                find(*c);
        };
        find(*root);
    } catch (const ReadError&) {
    }
    return out;
}

}  // namespace svg

bool readSvgFile(const QString& path, Document* document, QString* error, QStringList* warnings,
                 QStringList* missingFonts) {
    QByteArray data;
    QString why;
    if (readRegularFile(path, kMaxFileBytes, &data, &why) != ReadStatus::Read) {
        if (error)
            *error = QString("%1: cannot open: %2").arg(path, why);
        return false;
    }
    return readSvg(data, path, QFileInfo(path).absolutePath(), document, error, warnings,
                   missingFonts);
}

}  // namespace easel
