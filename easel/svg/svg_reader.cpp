#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QUrl>
#include <QXmlStreamReader>

#include <cmath>
#include <map>
#include <memory>
#include <optional>

#include "svg.h"
#include "svg_common.h"
#include "svg_path_data.h"

namespace easel {

using namespace svg;
using plugin::host::ColorKind;

namespace {

// --- A small element tree, so that references (clip paths, use, gradients) may point
// forwards ---------------------------------------------------------------------------------

struct Node {
    QString ns;
    QString name;
    QXmlStreamAttributes attrs;
    qint64 line = 0;
    std::vector<std::unique_ptr<Node>> children;

    bool is(const QString& local) const { return ns == kSvgNs && name == local; }
    QString attr(const QString& local) const { return attrs.value(QString(), local).toString(); }
    bool has(const QString& local) const { return attrs.hasAttribute(QString(), local); }
    QString attr(const QString& n, const QString& local) const {
        return attrs.value(n, local).toString();
    }
};

struct ReadError {
    QString message;
    qint64 line = 0;
};

[[noreturn]] void fail(const Node& node, const QString& message) {
    throw ReadError{message, node.line};
}

std::unique_ptr<Node> parseXml(const QByteArray& data) {
    if (data.trimmed().isEmpty())
        throw ReadError{"the file is empty", 0};
    QXmlStreamReader xml(data);
    std::unique_ptr<Node> root;
    std::vector<Node*> stack;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
            case QXmlStreamReader::StartElement: {
                auto node = std::make_unique<Node>();
                // Files written by hand often omit the SVG namespace; take them as SVG.
                node->ns = xml.namespaceUri().isEmpty() ? kSvgNs : xml.namespaceUri().toString();
                node->name = xml.name().toString();
                node->attrs = xml.attributes();
                node->line = xml.lineNumber();
                Node* raw = node.get();
                if (stack.empty())
                    root = std::move(node);
                else
                    stack.back()->children.push_back(std::move(node));
                stack.push_back(raw);
                break;
            }
            case QXmlStreamReader::EndElement:
                stack.pop_back();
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

double lengthAttr(const Node& node, const QString& name, double fallback = 0) {
    if (!node.has(name))
        return fallback;
    const auto v = userLength(node.attr(name));
    if (!v)
        fail(node, QString("%1=\"%2\" is not a length Easel can use").arg(name, node.attr(name)));
    return *v;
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

struct Paint {
    enum Kind { None, Color, CurrentColor } kind = None;
    QColor color;
};

struct Style {
    Paint fill{Paint::Color, QColor(0, 0, 0)};
    double fillOpacity = 1;
    bool evenOdd = false;
    Paint stroke;
    double strokeOpacity = 1;
    double strokeWidth = 1;
    int16_t cap = 0;
    int16_t join = 0;
    double miter = 4;
    QColor color{0, 0, 0};
    bool clipEvenOdd = false;
    double opacity = 1;  // the product of the ancestors' and the element's opacity
};

std::optional<QColor> parseColor(const QString& text) {
    const QString t = text.trimmed();
    static const QRegularExpression rgb(
        "^rgba?\\(\\s*([\\d.]+)(%?)\\s*,\\s*([\\d.]+)(%?)\\s*,\\s*([\\d.]+)(%?)\\s*(?:,[^)]*)?\\)"
        "$");
    const auto m = rgb.match(t);
    if (m.hasMatch()) {
        auto channel = [&](int k) {
            const double v = m.captured(k).toDouble();
            const double c = m.captured(k + 1).isEmpty() ? v : v * 255 / 100;
            return static_cast<int>(std::lround(std::clamp(c, 0.0, 255.0)));
        };
        return QColor(channel(1), channel(3), channel(5));
    }
    if (t.isEmpty() || !QColor::isValidColor(t))
        return std::nullopt;
    const QColor c(t);
    return c.alpha() == 0 ? std::nullopt : std::optional<QColor>(c);
}

// The declarations that apply to an element: presentation attributes, then style="".
std::map<QString, QString> declarations(const Node& node) {
    static const char* const properties[] = {
        "fill",           "fill-opacity",    "fill-rule",
        "stroke",         "stroke-opacity",  "stroke-width",
        "stroke-linecap", "stroke-linejoin", "stroke-miterlimit",
        "color",          "clip-rule",       "opacity",
        "display",        "clip-path",       "stop-color"};
    std::map<QString, QString> out;
    for (const char* p : properties)
        if (node.has(p))
            out[p] = node.attr(p).trimmed();
    for (const QString& decl : node.attr("style").split(';', Qt::SkipEmptyParts)) {
        const int colon = decl.indexOf(':');
        if (colon > 0)
            out[decl.left(colon).trimmed()] = decl.mid(colon + 1).trimmed();
    }
    return out;
}

class Reader {
public:
    Reader(const QString& baseDir) : baseDir_(baseDir) {}
    DocumentState read(const QByteArray& data);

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
    Style computeStyle(const Node& node, const Style& parent);
    Paint parsePaint(const Node& node, const QString& text, const Paint& inherited);
    bool shapeGeometry(const Node& node, PathSink& sink);
    ArtId makeShape(const Node& node, const Context& ctx, const Style& style, QTransform ctm);
    ArtId makePath(Art art, std::vector<Subpath>& subpaths);
    ArtId makeImage(const Node& node, const QTransform& ctm);
    ArtId makeMesh(const Node& node, const QTransform& ctm);
    ArtId makeClipPath(const Node& owner, const QString& reference, const QTransform& ctm);
    ArtId makeEnvelope(const Node& node, const Context& inner);
    PathStyle pathStyle(const Style& s, const QTransform& ctm) const;
    void common(const Node& node, Art& art) const;

    static bool renders(const Node& node);
    static bool hidden(const std::map<QString, QString>& decl) {
        auto it = decl.find("display");
        return it != decl.end() && it->second == "none";
    }

    QString baseDir_;
    Document doc_;
    std::map<QString, const Node*> ids_;
    std::vector<const Node*> useStack_;
};

void Reader::index(const Node& node) {
    const QString id = node.attr("id");
    if (!id.isEmpty() && !ids_.count(id))
        ids_[id] = &node;
    for (const auto& c : node.children)
        index(*c);
}

Paint Reader::parsePaint(const Node& node, const QString& text, const Paint& inherited) {
    const QString t = text.trimmed();
    if (t == "inherit")
        return inherited;
    if (t == "none")
        return Paint{};
    if (t == "currentColor")
        return Paint{Paint::CurrentColor, {}};
    if (t.startsWith("url(")) {
        const int close = t.indexOf(')');
        const QString ref = t.mid(4, close - 4).trimmed().remove('"').remove('\'');
        const QString fallback = t.mid(close + 1).trimmed();
        if (!fallback.isEmpty())
            return parsePaint(node, fallback, inherited);
        // A gradient paints its first stop's colour; Easel has no gradients.
        const Node* g = ids_.count(ref.mid(1)) ? ids_[ref.mid(1)] : nullptr;
        for (int hops = 0; g && hops < 8; ++hops) {
            for (const auto& stop : g->children) {
                if (stop->is("stop")) {
                    const auto d = declarations(*stop);
                    auto it = d.find("stop-color");
                    const auto c = parseColor(it == d.end() ? "black" : it->second);
                    return c ? Paint{Paint::Color, *c} : Paint{};
                }
            }
            QString href = g->attr(kXlinkNs, "href");
            if (href.isEmpty())
                href = g->attr("href");
            g = href.startsWith('#') && ids_.count(href.mid(1)) ? ids_[href.mid(1)] : nullptr;
        }
        return Paint{};
    }
    const auto c = parseColor(t);
    // An unreadable colour leaves the inherited paint, as browsers do.
    return c ? Paint{Paint::Color, *c} : inherited;
}

Style Reader::computeStyle(const Node& node, const Style& parent) {
    Style s = parent;
    const auto decl = declarations(node);
    auto number = [&](const char* name, double* out, double low, double high) {
        auto it = decl.find(name);
        if (it == decl.end())
            return;
        bool ok = false;
        const double v = it->second.toDouble(&ok);
        if (ok && std::isfinite(v))
            *out = std::clamp(v, low, high);
    };
    auto keyword = [&](const char* name) {
        auto it = decl.find(name);
        return it == decl.end() ? QString() : it->second;
    };
    if (const auto c = parseColor(keyword("color")))
        s.color = *c;
    if (decl.count("fill"))
        s.fill = parsePaint(node, decl.at("fill"), parent.fill);
    if (decl.count("stroke"))
        s.stroke = parsePaint(node, decl.at("stroke"), parent.stroke);
    number("fill-opacity", &s.fillOpacity, 0, 1);
    number("stroke-opacity", &s.strokeOpacity, 0, 1);
    number("stroke-miterlimit", &s.miter, 1, 1e6);
    double opacity = 1;
    number("opacity", &opacity, 0, 1);
    s.opacity = parent.opacity * opacity;
    if (decl.count("stroke-width")) {
        if (const auto w = userLength(decl.at("stroke-width")); w && *w >= 0)
            s.strokeWidth = *w;
    }
    const QString rule = keyword("fill-rule");
    if (rule == "evenodd" || rule == "nonzero")
        s.evenOdd = rule == "evenodd";
    const QString clipRule = keyword("clip-rule");
    if (clipRule == "evenodd" || clipRule == "nonzero")
        s.clipEvenOdd = clipRule == "evenodd";
    const QString cap = keyword("stroke-linecap");
    if (cap == "butt" || cap == "round" || cap == "square")
        s.cap = cap == "butt" ? 0 : cap == "round" ? 1 : 2;
    const QString join = keyword("stroke-linejoin");
    if (join == "miter" || join == "round" || join == "bevel")
        s.join = join == "miter" ? 0 : join == "round" ? 1 : 2;
    return s;
}

PathStyle Reader::pathStyle(const Style& s, const QTransform& ctm) const {
    PathStyle p;
    auto color = [&](const Paint& paint) {
        plugin::host::Color c;
        const QColor q = paint.kind == Paint::CurrentColor ? s.color : paint.color;
        c.red = q.redF();
        c.green = q.greenF();
        c.blue = q.blueF();
        return c;
    };
    // Properties of a paint that is off are left at their defaults, so that what is written
    // and read back compares equal.
    p.fill.kind = ColorKind::None;
    p.stroke.kind = ColorKind::None;
    if (s.fill.kind != Paint::None) {
        p.fillPaint = true;
        p.fill = color(s.fill);
        p.fillOpacity = s.fillOpacity * s.opacity;
        p.evenOdd = s.evenOdd;
    }
    if (s.stroke.kind != Paint::None && s.strokeWidth > 0) {
        p.strokePaint = true;
        p.stroke = color(s.stroke);
        p.strokeOpacity = s.strokeOpacity * s.opacity;
        // Strokes scale with the geometry; for a skewed or unevenly scaled transform this is
        // the width's mean scale.
        p.strokeWidth = s.strokeWidth * std::sqrt(std::abs(ctm.determinant()));
        p.lineCap = s.cap;
        p.lineJoin = s.join;
        p.miterLimit = s.miter;
    }
    return p;
}

void Reader::common(const Node& node, Art& art) const {
    art.name = node.attr(kInkscapeNs, "label");
    if (art.name.isEmpty())
        art.name = node.attr("id");
    art.note = node.attr(kEaselNs, "note");
    art.hidden = hidden(declarations(node));
    art.locked = node.attr(kSodipodiNs, "insensitive") == "true";
}

bool Reader::renders(const Node& node) {
    if (node.ns == kEaselNs)
        return node.name == "mesh";
    if (node.ns != kSvgNs)
        return false;
    static const QStringList kinds = {
        "g",       "a",     "path", "rect", "circle",        "ellipse", "line", "polyline",
        "polygon", "image", "use",  "text", "foreignObject", "switch",  "svg",  "video"};
    return kinds.contains(node.name);
}

// Feeds the element's outline, in its own user space; false if it is no shape.
bool Reader::shapeGeometry(const Node& node, PathSink& sink) {
    if (node.is("path")) {
        QString error;
        if (!parsePathData(node.attr("d"), sink, &error))
            fail(node, error);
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
        return doc_.createArt(art);
    }
    art.type = ArtType::CompoundPath;
    const ArtId compound = doc_.createArt(art);
    for (Subpath& sp : subpaths) {
        Art part;
        part.type = ArtType::Path;
        part.anchors = std::move(sp.anchors);
        part.closed = sp.closed;
        part.style = art.style;
        doc_.addArt(compound, part);
    }
    return compound;
}

ArtId Reader::makeShape(const Node& node, const Context&, const Style& style, QTransform ctm) {
    AnchorBuilder builder;
    TransformingSink toDocument(ctm, builder);
    shapeGeometry(node, toDocument);
    std::vector<Subpath> subpaths = builder.take();
    if (subpaths.empty())
        return kNoArt;  // draws nothing
    Art art;
    common(node, art);
    art.style = pathStyle(style, ctm);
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
    QString href = node.attr(kXlinkNs, "href");
    if (href.isEmpty())
        href = node.attr("href");
    href = href.trimmed();
    if (href.isEmpty())
        fail(node, "<image> without a picture (no href)");
    Art art;
    common(node, art);
    art.toDocument = ctm;
    art.aspect = node.attr("preserveAspectRatio").trimmed();
    double w = lengthAttr(node, "width", -1), h = lengthAttr(node, "height", -1);
    if (href.startsWith("data:", Qt::CaseInsensitive)) {
        art.type = ArtType::Raster;
        QString mime;
        if (!decodeDataUri(href, &mime, &art.data))
            fail(node, "<image> has a data: URI that cannot be decoded");
        QBuffer buffer(&art.data);
        QImageReader reader(&buffer);
        const QSize size = reader.size();
        if (!reader.canRead() || !size.isValid())
            fail(node, QString("<image> holds a picture that cannot be read (%1)")
                           .arg(mime.isEmpty() ? "unknown type" : mime));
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
        if (url.scheme().isEmpty() || url.isLocalFile()) {
            if (QFileInfo(href).isRelative() && !baseDir_.isEmpty())
                href = QDir::cleanPath(QDir(baseDir_).absoluteFilePath(href));
        }
        art.href = href;
        if (w < 0 || h < 0)
            fail(node, "a linked <image> needs its width and height");
    }
    art.frame = QRectF(lengthAttr(node, "x"), lengthAttr(node, "y"), w, h);
    return doc_.createArt(art);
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
    return doc_.createArt(art);
}

ArtId Reader::makeClipPath(const Node& owner, const QString& reference, const QTransform& ctm) {
    const QString ref = reference.trimmed();
    static const QRegularExpression url("^url\\(\\s*['\"]?#([^'\")]+)['\"]?\\s*\\)$");
    const auto m = url.match(ref);
    const Node* clip = m.hasMatch() && ids_.count(m.captured(1)) ? ids_[m.captured(1)] : nullptr;
    if (!clip || !clip->is("clipPath"))
        fail(owner, QString("clip-path=\"%1\" refers to no clipPath").arg(reference));
    if (clip->attr("clipPathUnits") == "objectBoundingBox")
        fail(*clip, "clip paths in objectBoundingBox units are not supported");
    const QTransform clipCtm =
        (clip->has("transform") ? parseTransform(*clip, clip->attr("transform")) : QTransform()) *
        ctm;
    const Style clipStyle = computeStyle(*clip, Style{});
    AnchorBuilder builder;
    bool evenOdd = clipStyle.clipEvenOdd;
    for (const auto& child : clip->children) {
        if (hidden(declarations(*child)))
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

    // The contents are read into a scratch group and taken out of it.
    Art scratch;
    scratch.type = ArtType::Group;
    const ArtId holder = doc_.createArt(scratch);
    readChildren(*contentsNode, inner, holder);
    if (doc_.art(holder)->members.size() != 1)
        fail(*contentsNode, "an envelope's contents must be exactly one element");
    const ArtId contents = doc_.art(holder)->members.front();
    doc_.detach(contents);
    doc_.dispose(holder);
    const ArtId mesh = makeMesh(*meshNode, inner.ctm);

    const ArtId envelope = doc_.createArt(env);
    doc_.art(envelope)->contents = contents;
    doc_.art(envelope)->meshArt = mesh;
    doc_.art(contents)->parent = envelope;
    doc_.art(mesh)->parent = envelope;
    return envelope;
}

void Reader::readChildren(const Node& parent, const Context& ctx, ArtId container) {
    for (const auto& child : parent.children)
        readElement(*child, ctx, container);
}

void Reader::readElement(const Node& node, const Context& ctx, ArtId container) {
    if (!renders(node))
        return;
    if (ctx.depth > 256)
        fail(node, "elements are nested too deeply");
    if (node.ns == kSvgNs) {
        if (node.name == "text")
            fail(node, "<text> is not supported; convert text to paths");
        if (node.name == "foreignObject" || node.name == "switch" || node.name == "svg" ||
            node.name == "video")
            fail(node, QString("<%1> is not supported").arg(node.name));
    }
    Context inner = ctx;
    inner.depth = ctx.depth + 1;
    inner.style = computeStyle(node, ctx.style);
    if (node.has("transform"))
        inner.ctm = parseTransform(node, node.attr("transform")) * ctx.ctm;

    ArtId made = kNoArt;
    bool isGroup = false;
    if (node.is("g") && node.attrs.hasAttribute(kEaselNs, "envelope")) {
        made = makeEnvelope(node, inner);
    } else if (node.is("g") || node.is("a")) {
        Art g;
        g.type = ArtType::Group;
        common(node, g);
        made = doc_.createArt(g);
        isGroup = true;
        readChildren(node, inner, made);
    } else if (node.is("use")) {
        QString href = node.attr(kXlinkNs, "href");
        if (href.isEmpty())
            href = node.attr("href");
        const Node* target =
            href.startsWith('#') && ids_.count(href.mid(1)) ? ids_[href.mid(1)] : nullptr;
        if (!target)
            fail(node, QString("<use> refers to \"%1\", which is not in the file").arg(href));
        if (target->is("symbol"))
            fail(node, "<use> of a <symbol> is not supported");
        if (std::find(useStack_.begin(), useStack_.end(), target) != useStack_.end())
            fail(node, "<use> refers to itself");
        Art g;
        g.type = ArtType::Group;
        common(node, g);
        made = doc_.createArt(g);
        isGroup = true;
        Context ref = inner;
        ref.ctm =
            QTransform::fromTranslate(lengthAttr(node, "x"), lengthAttr(node, "y")) * inner.ctm;
        useStack_.push_back(target);
        readElement(*target, ref, made);
        useStack_.pop_back();
    } else if (node.is("image")) {
        made = makeImage(node, inner.ctm);
    } else if (node.ns == kEaselNs && node.name == "mesh") {
        made = makeMesh(node, inner.ctm);
    } else {
        made = makeShape(node, inner, inner.style, inner.ctm);
    }
    if (made == kNoArt)
        return;

    const auto decl = declarations(node);
    auto clip = decl.find("clip-path");
    if (clip != decl.end() && clip->second != "none") {
        const ArtId clipArt = makeClipPath(node, clip->second, inner.ctm);
        ArtId group = made;
        if (!isGroup) {
            Art g;
            g.type = ArtType::Group;
            group = doc_.createArt(g);
            doc_.attach(made, group);
        }
        doc_.art(group)->clipped = true;
        doc_.attach(clipArt, group, 0);
        made = group;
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
    double sx = widthPt / vb[2], sy = heightPt / vb[3];
    if (root.attr("preserveAspectRatio").trimmed() != "none")
        sx = sy = std::min(sx, sy);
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
        doc_.addArtboard(QString(), toRect(QRectF(vb[0], vb[1], vb[2], vb[3])));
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
            l->visible = !hidden(declarations(n));
            l->editable = n.attr(kSodipodiNs, "insensitive") != "true";
            Context inner = ctx;
            inner.style = computeStyle(n, ctx.style);
            if (n.has("transform"))
                inner.ctm = parseTransform(n, n.attr("transform")) * ctx.ctm;
            readChildren(n, inner, l->group);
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
    index(*root);
    readRoot(*root);
    return doc_.state();
}

}  // namespace

bool readSvg(const QByteArray& data, const QString& fileName, const QString& baseDir,
             Document* document, QString* error) {
    try {
        Reader reader(baseDir);
        DocumentState state = reader.read(data);
        *document = Document(std::move(state));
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

bool readSvgFile(const QString& path, Document* document, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QString("%1: cannot open: %2").arg(path, file.errorString());
        return false;
    }
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = QString("%1: cannot read: %2").arg(path, file.errorString());
        return false;
    }
    return readSvg(data, path, QFileInfo(path).absolutePath(), document, error);
}

}  // namespace easel
