/*
 * Writes a Document as SVG text. Writer walks the layers and their art in order and emits one
 * element per art through a SigningXmlWriter. toSvg_ maps document points into the root user
 * space, flipping y against the page height. While an envelope's contents are written, bend_
 * points at a MeshMap and every outline is warped through it; outlines_ holds warped outlines
 * measured by pageBounds so pathData can replay them. write() must reserve the ids of kept sources
 * and measure the page before any element is written, and writeSvg signs the finished buffer only
 * after the Writer is done.
 */
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>
#include <utility>

#include "bent_outlines.h"
#include "renderer.h"
#include "svg.h"
#include "svg_common.h"
#include "svg_fingerprint.h"
#include "svg_path_data.h"
#include "warp.h"
#include "whole_file.h"

namespace easel {

using namespace svg;
using plugin::host::ColorKind;

namespace {

// Reads only red, green and blue. Each channel is clamped to [0, 1], scaled to 0–255 with
// rounding, and written as two zero-padded hex digits; for example (1, 0.5, 0) gives 255,
// lround(127.5) = 128 and 0, so "#ff8000".
QString colorText(const plugin::host::Color& c) {
    auto channel = [](double v) {
        return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
    };
    return QString("#%1%2%3")
        .arg(channel(c.red), 2, 16, QChar('0'))
        .arg(channel(c.green), 2, 16, QChar('0'))
        .arg(channel(c.blue), 2, 16, QChar('0'));
}

// Exact floating-point equality on all four edges. writeNamedView uses it to tell whether a lone
// artboard still equals the page or has been grown past it.
bool sameRect(const Rect& a, const Rect& b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

// The six values go in the order SVG's matrix(a b c d e f) expects for QTransform's row-vector
// convention: m11, m12, m21, m22, then the translation.
QString matrixText(const QTransform& t) {
    return QString("matrix(%1 %2 %3 %4 %5 %6)")
        .arg(svgNumber(t.m11()), svgNumber(t.m12()), svgNumber(t.m21()), svgNumber(t.m22()),
             svgNumber(t.dx()), svgNumber(t.dy()));
}

// One Writer serves one document. Its sets and counters carry across the whole walk, so ids stay
// unique between layers, clip paths, gradients and copied sources.
class Writer {
public:
    Writer(const Document& doc, const QString& baseDir, SigningXmlWriter& xml)
        : doc_(doc), baseDir_(baseDir), xml_(xml) {}

    void write();

private:
    void writeArt(ArtId id);
    void reserveKeptIds();
    Rect pageBounds() const;
    void writeNamedView(const Rect& page);
    void writeLayers();
    void writeGroup(const Art& a);
    void writePath(const Art& a);
    void writePicture(const Art& a);
    void writeMesh(const Art& a);
    void writeEnvelope(const Art& a);
    void writeCommon(const Art& art);
    void writeStyle(const Art& art, const QString& fillServer, const QString& strokeServer);
    QString writeGradient(const Gradient& g, double opacity);
    // Copies a kept element (or live text) as it came, its user space mapped by `transform`.
    void copySource(const Art& art);
    void copyFragment(const QString& fragment, const QTransform* rootTransform, bool defs);
    // Bent art that cannot bend as vectors: a picture of it, clipped to its bent outline.
    void writeBentPicture(const Art& art);
    QString nextId(const QString& stem);
    // The art's outline; bent, with its open subpaths closed when it is `filled` (a fill or a
    // clip), so that the closing sides bend too.
    QString pathData(const Art& art, bool filled = true) const;
    bool hasOpenSubpath(const Art& art) const;
    QString uniqueId(const QString& wanted);

    const Document& doc_;
    QString baseDir_;
    SigningXmlWriter& xml_;
    QTransform toSvg_;  // document -> root user space
    // While an envelope's contents are written for display, their geometry is bent by it.
    const MeshMap* bend_ = nullptr;
    // Measuring the page bends each envelope's paths as writing them does; writing takes them
    // from here instead of bending them again.
    mutable BentOutlines outlines_{WarpingSink::kDefaultTolerance};
    // Every id already written or reserved; uniqueId refuses anything in here.
    QSet<QString> ids_;
    // Ids of definitions copied from kept sources' defs, so a definition shared by several sources
    // is written only once.
    QSet<QString> writtenDefs_;
    // The last number used for each id stem, such as "clip" or "linear".
    std::map<QString, int> counters_;
};

// Counts up per stem until uniqueId accepts the result, skipping numbers already taken by names or
// kept sources. For example, if a layer is named "clip1", the first clip path gets "clip2".
QString Writer::nextId(const QString& stem) {
    QString id;
    do
        id = uniqueId(QString("%1%2").arg(stem).arg(++counters_[stem]));
    while (id.isEmpty());
    return id;
}

// Writes the gradient as a sibling element before the art that uses it and returns its id for a
// url() reference. Coordinates stay in the gradient's own space, and gradientTransform carries
// them into root space. Pad, the SVG default, is omitted, and so are a focal point equal to the
// centre and a focal radius of zero.
QString Writer::writeGradient(const Gradient& g, double opacity) {
    const QString id = nextId(g.kind == Gradient::Linear ? "linear" : "radial");
    xml_.writeStartElement(kSvgNs,
                           g.kind == Gradient::Linear ? "linearGradient" : "radialGradient");
    xml_.writeAttribute("id", id);
    xml_.writeAttribute("gradientUnits", "userSpaceOnUse");
    if (g.kind == Gradient::Linear) {
        xml_.writeAttribute("x1", svgNumber(g.start.x()));
        xml_.writeAttribute("y1", svgNumber(g.start.y()));
        xml_.writeAttribute("x2", svgNumber(g.end.x()));
        xml_.writeAttribute("y2", svgNumber(g.end.y()));
    } else {
        xml_.writeAttribute("cx", svgNumber(g.start.x()));
        xml_.writeAttribute("cy", svgNumber(g.start.y()));
        xml_.writeAttribute("r", svgNumber(g.radius));
        if (g.end != g.start) {
            xml_.writeAttribute("fx", svgNumber(g.end.x()));
            xml_.writeAttribute("fy", svgNumber(g.end.y()));
        }
        if (g.focalRadius > 0)
            xml_.writeAttribute("fr", svgNumber(g.focalRadius));
    }
    if (g.spread != Gradient::Pad)
        xml_.writeAttribute("spreadMethod", g.spread == Gradient::Reflect ? "reflect" : "repeat");
    // QTransform composes left to right: the gradient's space goes to document points first, then
    // to root user space.
    xml_.writeAttribute("gradientTransform", matrixText(g.toDocument * toSvg_));
    for (const GradientStop& st : g.stops) {
        xml_.writeStartElement(kSvgNs, "stop");
        xml_.writeAttribute("offset", svgNumber(st.offset));
        xml_.writeAttribute("stop-color", st.color.name(QColor::HexRgb));
        // The test uses the stop's alpha times the paint opacity, but the value written is the
        // stop's alpha alone, because the paint opacity is written as fill- or stroke-opacity. For
        // example, alpha 1 with opacity 0.5 writes stop-opacity="1".
        if (st.color.alphaF() * opacity < 1)
            xml_.writeAttribute("stop-opacity", svgNumber(st.color.alphaF()));
        xml_.writeEndElement();
    }
    xml_.writeEndElement();
    return id;
}

// Streams a stored XML fragment back out, element by element, with attributes, namespaces and
// text; comments and processing instructions fall into the default case and are dropped. In defs
// mode, a top-level definition whose id is already written is skipped with its whole subtree.
void Writer::copyFragment(const QString& fragment, const QTransform* rootTransform, bool defs) {
    QXmlStreamReader in(fragment);
    int depth = 0;
    int skipping = 0;  // depth at which a definition already written began
    while (!in.atEnd()) {
        switch (in.readNext()) {
            case QXmlStreamReader::StartElement: {
                ++depth;
                if (skipping)
                    break;
                const QString id = in.attributes().value("id").toString();
                // Depth 2 means the direct children of the fragment's outer element. For example,
                // a linearGradient with id "g1" inside a defs fragment is copied the first time
                // and skipped in every later fragment that carries it.
                if (defs && depth == 2 && !id.isEmpty()) {
                    if (writtenDefs_.contains(id)) {
                        skipping = depth;
                        break;
                    }
                    writtenDefs_.insert(id);
                }
                xml_.writeStartElement(in.namespaceUri().toString(), in.name().toString());
                for (const QXmlStreamAttribute& a : in.attributes()) {
                    if (a.namespaceUri().isEmpty())
                        xml_.writeAttribute(a.name().toString(), a.value().toString());
                    else
                        xml_.writeAttribute(a.namespaceUri().toString(), a.name().toString(),
                                            a.value().toString());
                }
                // Only the outermost element gets the transform, added after its own attributes;
                // an identity transform adds nothing.
                if (depth == 1 && rootTransform && !rootTransform->isIdentity())
                    xml_.writeAttribute("transform", matrixText(*rootTransform));
                break;
            }
            case QXmlStreamReader::EndElement:
                // The check against skipping must come before the depth is decremented. The end
                // tag matching the skipped start clears skipping, and that tag itself was never
                // opened, so it is not closed.
                if (!skipping)
                    xml_.writeEndElement();
                if (skipping == depth)
                    skipping = 0;
                --depth;
                break;
            case QXmlStreamReader::Characters:
                if (!skipping)
                    xml_.writeCharacters(in.text().toString());
                break;
            default:
                break;
        }
    }
}

void Writer::copySource(const Art& art) {
    if (!art.defs.isEmpty())
        copyFragment(art.defs, nullptr, true);
    const QTransform t = art.toDocument * toSvg_;
    copyFragment(art.source, &t, false);
}

// Rasterises the bent art at 300/72 pixels per point, which is 300 dpi, and gets back the covered
// area in document points. If the picture is null, nothing at all is written.
void Writer::writeBentPicture(const Art& art) {
    Rect area;
    const QImage picture = bentPicture(doc_, art.id, {bend_}, 300.0 / 72, &area);
    if (picture.isNull())
        return;
    // The bent outline sharpens the picture's edge where the art has one.
    QString clipId;
    // Stroked paths get no clip, because a stroke paints past the outline. Pictures are clipped to
    // their bent frame, and fill-only paths to their bent, closed outline.
    const bool fillOnly = (art.type == ArtType::Path || art.type == ArtType::CompoundPath) &&
                          !(art.style.strokePaint && art.style.strokeWidth > 0);
    const bool frame = art.type == ArtType::Raster || art.type == ArtType::Placed;
    if (fillOnly || frame) {
        clipId = nextId("clip");
        PathDataWriter out;
        TransformingSink sink(toSvg_, out);
        WarpingSink warp(*bend_, sink);
        if (frame) {
            // The frame's four corners are taken in document space and then warped, so each side
            // of the frame bends with the mesh. QPolygonF built from a rectangle repeats its first
            // corner as a fifth point, which closePath makes unnecessary here.
            const QPolygonF corners = art.toDocument.map(QPolygonF(art.frame));
            warp.moveTo(corners[0]);
            for (int k = 1; k < 4; ++k)
                warp.lineTo(corners[k]);
            warp.closePath();
            warp.flush();
        } else {
            ClosingSink closing(warp);
            doc_.emitOutline(art.id, closing);
            closing.flush();
        }
        xml_.writeStartElement(kSvgNs, "clipPath");
        xml_.writeAttribute("id", clipId);
        xml_.writeStartElement(kSvgNs, "path");
        xml_.writeAttribute("d", out.data());
        // The even-odd rule of a filled path carries over to its clip; a frame always clips by the
        // non-zero rule.
        if (fillOnly && art.style.evenOdd)
            xml_.writeAttribute("clip-rule", "evenodd");
        xml_.writeEndElement();
        xml_.writeEndElement();
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    xml_.writeStartElement(kSvgNs, "image");
    writeCommon(art);
    // mapRect returns the bounding box of the flipped rectangle, so x and y are its top-left
    // corner in root space.
    const QRectF r = toSvg_.mapRect(QRectF(area.x0, area.y0, area.width(), area.height()));
    xml_.writeAttribute("x", svgNumber(r.x()));
    xml_.writeAttribute("y", svgNumber(r.y()));
    xml_.writeAttribute("width", svgNumber(r.width()));
    xml_.writeAttribute("height", svgNumber(r.height()));
    // The picture already covers exactly this area, so it is stretched to fit rather than
    // letterboxed.
    xml_.writeAttribute("preserveAspectRatio", "none");
    if (!clipId.isEmpty())
        xml_.writeAttribute("clip-path", QString("url(#%1)").arg(clipId));
    xml_.writeAttribute(kXlinkNs, "href",
                        "data:image/png;base64," + QString::fromLatin1(png.toBase64()));
    xml_.writeEndElement();
}

// Returns an empty string when `wanted` does not start with a letter or underscore followed only
// by letters, digits, underscores, dots and hyphens, or when it is already taken. For example,
// "Layer 1" fails on its space, so that layer is written with a label but no id.
QString Writer::uniqueId(const QString& wanted) {
    static const QRegularExpression name("^[A-Za-z_][A-Za-z0-9_.-]*$");
    QString id = wanted;
    if (!name.match(id).hasMatch() || ids_.contains(id))
        return QString();
    ids_.insert(id);
    return id;
}

// A name becomes the id only when uniqueId accepts it, but it is always kept as the Inkscape
// label. The second copy of an envelope's contents in its defs therefore carries labels without
// ids.
void Writer::writeCommon(const Art& art) {
    if (!art.name.isEmpty()) {
        const QString id = uniqueId(art.name);
        if (!id.isEmpty())
            xml_.writeAttribute("id", id);
        xml_.writeAttribute(kInkscapeNs, "label", art.name);
    }
    if (!art.note.isEmpty())
        xml_.writeAttribute(kEaselNs, "note", art.note);
    if (art.hidden)
        xml_.writeAttribute("display", "none");
    if (art.locked)
        xml_.writeAttribute(kSodipodiNs, "insensitive", "true");
}

// Emits presentation attributes and leaves out SVG defaults: cap 0 and join 0 are skipped, as is a
// miter limit of 4. lineCap 1 is round and 2 is square; lineJoin 1 is round and 2 is bevel. A
// miter limit below 1 is dropped. Dash attributes appear only when there is a stroke.
void Writer::writeStyle(const Art& art, const QString& fillServer, const QString& strokeServer) {
    const PathStyle& s = art.style;
    if (s.fillPaint && s.fill.kind != ColorKind::None) {
        xml_.writeAttribute(
            "fill", fillServer.isEmpty() ? colorText(s.fill) : QString("url(#%1)").arg(fillServer));
        if (s.fillOpacity != 1)
            xml_.writeAttribute("fill-opacity", svgNumber(s.fillOpacity));
        if (s.evenOdd)
            xml_.writeAttribute("fill-rule", "evenodd");
    } else {
        xml_.writeAttribute("fill", "none");
    }
    if (s.strokePaint && s.stroke.kind != ColorKind::None && s.strokeWidth > 0) {
        xml_.writeAttribute("stroke", strokeServer.isEmpty()
                                          ? colorText(s.stroke)
                                          : QString("url(#%1)").arg(strokeServer));
        xml_.writeAttribute("stroke-width", svgNumber(s.strokeWidth));
        if (s.strokeOpacity != 1)
            xml_.writeAttribute("stroke-opacity", svgNumber(s.strokeOpacity));
        if (s.lineCap == 1 || s.lineCap == 2)
            xml_.writeAttribute("stroke-linecap", s.lineCap == 1 ? "round" : "square");
        if (s.lineJoin == 1 || s.lineJoin == 2)
            xml_.writeAttribute("stroke-linejoin", s.lineJoin == 1 ? "round" : "bevel");
        if (s.miterLimit >= 1 && s.miterLimit != 4)
            xml_.writeAttribute("stroke-miterlimit", svgNumber(s.miterLimit));
        if (!art.paints.dashes.empty()) {
            QStringList dashes;
            for (double d : art.paints.dashes)
                dashes << svgNumber(d);
            xml_.writeAttribute("stroke-dasharray", dashes.join(' '));
            if (art.paints.dashOffset != 0)
                xml_.writeAttribute("stroke-dashoffset", svgNumber(art.paints.dashOffset));
        }
    }
}

// Takes the cached warped outline when pageBounds recorded one for this art. Otherwise, while
// bending, it warps the outline through the mesh, closing open subpaths first when `filled`;
// unbent, it emits the outline as it is. Every branch warps in document space before the page flip
// is applied.
QString Writer::pathData(const Art& art, bool filled) const {
    PathDataWriter out;
    TransformingSink sink(toSvg_, out);
    if (const PathRecording* kept = bend_ ? outlines_.find(art.id, 1, filled) : nullptr) {
        kept->replay(sink);
    } else if (bend_ && filled) {
        WarpingSink warp(*bend_, sink);
        ClosingSink closing(warp);
        doc_.emitOutline(art.id, closing);
        closing.flush();
    } else if (bend_) {
        WarpingSink warp(*bend_, sink);
        doc_.emitOutline(art.id, warp);
    } else {
        doc_.emitOutline(art.id, sink);
    }
    return out.data();
}

// A group, with its clipping paths as a <clipPath> just before it.
void Writer::writeGroup(const Art& a) {
    // Members only count as clip paths when the group itself is marked as clipped.
    std::vector<const Art*> clipping;
    if (a.clipped)
        for (ArtId m : a.members)
            if (const Art* member = doc_.art(m); member && member->clipping)
                clipping.push_back(member);
    QString clipId;
    if (!clipping.empty()) {
        // The clip path sits just before the group it clips, in the same user space.
        clipId = nextId("clip");
        xml_.writeStartElement(kSvgNs, "clipPath");
        xml_.writeAttribute("id", clipId);
        // Only the first clipping member's name labels the clip path.
        if (!clipping.front()->name.isEmpty())
            xml_.writeAttribute(kInkscapeNs, "label", clipping.front()->name);
        for (const Art* c : clipping) {
            xml_.writeStartElement(kSvgNs, "path");
            xml_.writeAttribute("d", pathData(*c));
            if (c->style.evenOdd)
                xml_.writeAttribute("clip-rule", "evenodd");
            xml_.writeEndElement();
        }
        xml_.writeEndElement();
    }
    xml_.writeStartElement(kSvgNs, "g");
    writeCommon(a);
    if (a.opacity < 1)
        xml_.writeAttribute("opacity", svgNumber(a.opacity));
    if (!a.blend.isEmpty())
        xml_.writeAttribute("mix-blend-mode", a.blend);
    if (a.isolated)
        xml_.writeAttribute("isolation", "isolate");
    if (!clipId.isEmpty())
        xml_.writeAttribute("clip-path", QString("url(#%1)").arg(clipId));
    for (ArtId m : a.members) {
        const Art* member = doc_.art(m);
        // Once a clip path is written, clipping members are left out of the group's visible
        // content. An unclipped group writes them like any other member.
        if (member && !(clipId.size() && member->clipping))
            writeArt(m);
    }
    xml_.writeEndElement();
}

void Writer::writePath(const Art& a) {
    QString fillServer, strokeServer;
    // Gradients must be written before the path element opens; otherwise they would be nested
    // inside it.
    if (a.style.fillPaint && a.paints.fill.kind != Gradient::None)
        fillServer = writeGradient(a.paints.fill, a.style.fillOpacity);
    if (a.style.strokePaint && a.paints.stroke.kind != Gradient::None)
        strokeServer = writeGradient(a.paints.stroke, a.style.strokeOpacity);
    const bool fill = a.style.fillPaint && a.style.fill.kind != ColorKind::None;
    const bool stroke =
        a.style.strokePaint && a.style.stroke.kind != ColorKind::None && a.style.strokeWidth > 0;
    if (bend_ && fill && stroke && hasOpenSubpath(a)) {
        // Bent, the fill closes an open subpath with a bent side that the stroke lacks: the
        // two are written apart, the fill first.
        Art fillOnly = a, strokeOnly = a;
        fillOnly.style.strokePaint = false;
        strokeOnly.style.fillPaint = false;
        xml_.writeStartElement(kSvgNs, "path");
        writeCommon(a);
        xml_.writeAttribute("d", pathData(a, true));
        writeStyle(fillOnly, fillServer, QString());
        xml_.writeEndElement();
        xml_.writeStartElement(kSvgNs, "path");
        xml_.writeAttribute("d", pathData(a, false));
        // The stroke copy gets no id or label, so the art's name appears only once, but it hides
        // along with the fill.
        if (a.hidden)
            xml_.writeAttribute("display", "none");
        writeStyle(strokeOnly, QString(), strokeServer);
        xml_.writeEndElement();
        return;
    }
    xml_.writeStartElement(kSvgNs, "path");
    writeCommon(a);
    // A stroked outline keeps its open subpaths open; only a fill-only outline is closed before it
    // is bent.
    xml_.writeAttribute("d", pathData(a, !stroke));
    writeStyle(a, fillServer, strokeServer);
    xml_.writeEndElement();
}

// A Path answers by its own closed flag. Any other art is open when one of its direct members is
// an open Path.
bool Writer::hasOpenSubpath(const Art& art) const {
    if (art.type == ArtType::Path)
        return !art.closed;
    for (ArtId m : art.members)
        if (const Art* part = doc_.art(m); part && part->type == ArtType::Path && !part->closed)
            return true;
    return false;
}

// A picture: embedded as a data: URI, or linked relative to the file written.
void Writer::writePicture(const Art& a) {
    xml_.writeStartElement(kSvgNs, "image");
    writeCommon(a);
    xml_.writeAttribute("x", svgNumber(a.frame.x()));
    xml_.writeAttribute("y", svgNumber(a.frame.y()));
    xml_.writeAttribute("width", svgNumber(a.frame.width()));
    xml_.writeAttribute("height", svgNumber(a.frame.height()));
    const QTransform t = a.toDocument * toSvg_;
    if (!t.isIdentity())
        xml_.writeAttribute("transform", matrixText(t));
    if (!a.aspect.isEmpty())
        xml_.writeAttribute("preserveAspectRatio", a.aspect);
    QString href;
    if (a.type == ArtType::Raster) {
        href = QString("data:%1;base64,").arg(a.mimeType) + QString::fromLatin1(a.data.toBase64());
    } else {
        href = a.href;
        if (!baseDir_.isEmpty() && QFileInfo(href).isAbsolute())
            href = QDir(baseDir_).relativeFilePath(href);
    }
    xml_.writeAttribute(kXlinkNs, "href", href);
    xml_.writeEndElement();
}

// Easel's own mesh element: the grid's size and each vertex with its four tangents.
void Writer::writeMesh(const Art& a) {
    const Mesh& m = a.mesh;
    xml_.writeStartElement(kEaselNs, "mesh");
    writeCommon(a);
    xml_.writeAttribute("columns", QString::number(m.columns()));
    xml_.writeAttribute("rows", QString::number(m.rows()));
    QStringList numbers;
    auto add = [&](const QPointF& p) {
        const QPointF q = toSvg_.map(p);
        numbers << svgNumber(q.x()) << svgNumber(q.y());
    };
    for (int j = 0; j <= m.rows(); ++j) {
        for (int i = 0; i <= m.columns(); ++i) {
            add(m.vertex(i, j).p);
            for (const QPointF& t : m.vertex(i, j).tangent)
                add(t);
        }
    }
    xml_.writeAttribute("points", numbers.join(' '));
    xml_.writeEndElement();
}

void Writer::writeEnvelope(const Art& a) {
    // Any SVG viewer shows the bent artwork; Easel reads the envelope back from the
    // unbent contents, kept in <defs> because some renderers draw the children of
    // unknown elements, and the mesh, a foreign element other programs ignore.
    xml_.writeStartElement(kSvgNs, "g");
    writeCommon(a);
    xml_.writeAttribute(kEaselNs, "envelope",
                        QString("%1 %2").arg(a.envelopeOptions).arg(a.fidelity));
    const Art* meshArt = doc_.art(a.meshArt);
    // Bends only when the mesh has columns and no outer envelope is already bending. The MeshMap
    // is local to this block, so bend_ is cleared before it goes out of scope.
    if (meshArt && meshArt->mesh.columns() > 0 && !bend_) {
        const MeshMap map(meshArt->mesh, doc_.bounds(a.contents));
        bend_ = &map;
        writeArt(a.contents);
        bend_ = nullptr;
    } else {
        writeArt(a.contents);
    }
    // The copy in defs and the mesh are written with bending switched off, so they come out
    // unbent. The outer bend is restored afterwards for the rest of the enclosing contents.
    const MeshMap* outer = std::exchange(bend_, nullptr);
    xml_.writeStartElement(kSvgNs, "defs");
    xml_.writeAttribute(kEaselNs, "contents", "true");
    writeArt(a.contents);
    xml_.writeEndElement();
    writeArt(a.meshArt);
    bend_ = outer;
    xml_.writeEndElement();
}

// Unknown ids are ignored. Bent art that bendsAsPicture becomes a picture. Kept art and live text
// with a stored source are copied verbatim, but only when not bending; bent text is written
// through its outlines instead. Types not listed write nothing.
void Writer::writeArt(ArtId id) {
    const Art* a = doc_.art(id);
    if (!a)
        return;
    if (bend_ && bendsAsPicture(*a)) {
        writeBentPicture(*a);
        return;
    }
    if (!bend_ && (a->type == kKeptArt || a->text) && !a->source.isEmpty()) {
        copySource(*a);
        return;
    }
    switch (a->type) {
        case ArtType::Group:
            writeGroup(*a);
            break;
        case ArtType::Path:
        case ArtType::CompoundPath:
            writePath(*a);
            break;
        case ArtType::Placed:
        case ArtType::Raster:
            writePicture(*a);
            break;
        case ArtType::Mesh:
            writeMesh(*a);
            break;
        case ArtType::Envelope:
            writeEnvelope(*a);
            break;
        default:
            break;
    }
}

// Ids inside kept sources stay as they are: art names must not take them.
void Writer::reserveKeptIds() {
    // Matches only double-quoted id attributes in every art's source and defs, so that nextId and
    // art names never reuse them.
    static const QRegularExpression idAttr("\\bid=\"([^\"]+)\"");
    for (const auto& [id, art] : doc_.state().arts) {
        for (const QString* text : {&art.source, &art.defs}) {
            auto m = idAttr.globalMatch(*text);
            while (m.hasNext())
                ids_.insert(m.next().captured(1));
        }
    }
}

// The page written, in document points.
Rect Writer::pageBounds() const {
    const auto& boards = doc_.artboards();
    Rect page;
    if (boards.empty()) {
        bool empty = true;
        for (const Layer& l : doc_.layers())
            unite(page, empty, doc_.bounds(l.group));
        if (empty || page.width() <= 0 || page.height() <= 0)
            page = Rect{0, 0, 612, 792};
        return page;
    }
    // The first artboard is the page; Inkscape pages carry all of them. A bent label spills
    // past the artboard it was made from, so the page grows to show it whole.
    page = boards.front().bounds;
    bool pageEmpty = false;  // never: unite() only grows the page
    for (const Layer& l : doc_.layers()) {
        if (!l.visible)
            continue;
        // Guides lie outside the artboard (a template's bleed); any viewer shows them.
        bool noGuides = true;
        // Printed layers are never measured as guides; noGuides stays true and the page is not
        // grown.
        const Rect guides = l.printed ? Rect{} : paintedBounds(doc_, l.group, &noGuides);
        if (!noGuides)
            unite(page, pageEmpty, guides);
        auto grow = [&](const Art& a) {
            if (a.type != ArtType::Envelope)
                return true;
            bool nothing = true;
            // Measuring through outlines_ records each envelope's warped outlines, which pathData
            // later replays.
            const Rect painted = paintedBounds(doc_, a.id, &nothing, &outlines_);
            if (!nothing && !a.hidden)
                unite(page, pageEmpty, painted);
            return false;
        };
        doc_.walkFrom(l.group, grow);
    }
    return page;
}

// Inkscape's named view: the document's units, the active artboard and, where the artboards
// are more than the page, each as an Inkscape page.
void Writer::writeNamedView(const Rect& page) {
    const auto& boards = doc_.artboards();
    xml_.writeStartElement(kSodipodiNs, "namedview");
    if (doc_.rulerUnits() != plugin::host::RulerUnit::None)
        xml_.writeAttribute(kInkscapeNs, "document-units", rulerUnitName(doc_.rulerUnits(), false));
    if (doc_.activeArtboard() > 0)
        xml_.writeAttribute(kEaselNs, "active-artboard", QString::number(doc_.activeArtboard()));
    // Inkscape pages are written when there are several artboards, or a single one that has a name
    // or differs from the page, for example after an envelope grew it.
    const bool pages = boards.size() > 1 || (boards.size() == 1 && !boards[0].name.isEmpty()) ||
                       (boards.size() == 1 && !sameRect(boards[0].bounds, page));
    if (pages) {
        for (const Artboard& b : boards) {
            xml_.writeStartElement(kInkscapeNs, "page");
            const QRectF r = toSvg_.mapRect(
                QRectF(b.bounds.x0, b.bounds.y0, b.bounds.width(), b.bounds.height()));
            xml_.writeAttribute("x", svgNumber(r.x()));
            xml_.writeAttribute("y", svgNumber(r.y()));
            xml_.writeAttribute("width", svgNumber(r.width()));
            xml_.writeAttribute("height", svgNumber(r.height()));
            if (!b.name.isEmpty())
                xml_.writeAttribute(kInkscapeNs, "label", b.name);
            xml_.writeEndElement();
        }
    }
    xml_.writeEndElement();
}

// Each layer becomes an Inkscape layer group. Its members are written directly, so the layer's own
// group art adds no element of its own.
void Writer::writeLayers() {
    for (const Layer& l : doc_.layers()) {
        xml_.writeStartElement(kSvgNs, "g");
        xml_.writeAttribute(kInkscapeNs, "groupmode", "layer");
        const QString id = uniqueId(l.name);
        if (!id.isEmpty())
            xml_.writeAttribute("id", id);
        xml_.writeAttribute(kInkscapeNs, "label", l.name);
        if (!l.visible)
            xml_.writeAttribute("style", "display:none");
        if (!l.editable)
            xml_.writeAttribute(kSodipodiNs, "insensitive", "true");
        if (!l.printed)
            xml_.writeAttribute(kEaselNs, "print", "no");
        if (const Art* group = doc_.art(l.group))
            for (ArtId m : group->members)
                writeArt(m);
        xml_.writeEndElement();
    }
}

void Writer::write() {
    reserveKeptIds();
    const Rect page = pageBounds();
    // Root user space: one unit per point, y down from the page's top edge; the reader maps
    // (x, y) back to (x, h - y).
    const double h = page.height();
    // Maps (x, y) to (x, h − y). For example, with a page from y0 = −10 to y1 = 782, h is 792, the
    // top edge maps to 10, and the viewBox below starts at y = 10.
    toSvg_ = QTransform(1, 0, 0, -1, 0, h);

    const QString unit = rulerUnitName(doc_.rulerUnits(), true);
    const double ppu = pointsPerUnit(unit);
    xml_.writeStartDocument();
    xml_.writeDefaultNamespace(kSvgNs);
    xml_.writeNamespace(kXlinkNs, "xlink");
    xml_.writeNamespace(kInkscapeNs, "inkscape");
    xml_.writeNamespace(kSodipodiNs, "sodipodi");
    xml_.writeNamespace(kEaselNs, "easel");
    xml_.writeStartElement(kSvgNs, "svg");
    xml_.writeAttribute("version", "1.1");
    // The outer size is given in the ruler unit, as points divided by points per unit. For
    // example, 612 points at 72 points per inch give 8.5 followed by the unit name.
    xml_.writeAttribute("width", svgNumber(page.width() / ppu) + unit);
    xml_.writeAttribute("height", svgNumber(page.height() / ppu) + unit);
    xml_.writeAttribute("viewBox", QString("%1 %2 %3 %4")
                                       .arg(svgNumber(page.x0), svgNumber(h - page.y1),
                                            svgNumber(page.width()), svgNumber(page.height())));

    writeNamedView(page);
    writeLayers();
    xml_.writeEndElement();
    xml_.writeEndDocument();
}

}  // namespace

QByteArray writeSvg(const Document& document, const QString& baseDir) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter xml(&buffer);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    // Each envelope carries the fingerprint of the bent art written for it, so that a change
    // made by another editor is seen when the file is read again.
    SigningXmlWriter signing(xml, buffer);
    // The Writer writes the whole tree into the buffer, and only then does signing go over the
    // finished bytes.
    Writer(document, baseDir, signing).write();
    signing.sign(out);
    return out;
}

bool writeSvgFile(const Document& document, const QString& path, QString* error) {
    // Placed pictures are linked relative to the directory of the file being written.
    return writeWholeFile(path, writeSvg(document, QFileInfo(path).absolutePath()), error);
}

}  // namespace easel
