#include "rsvg_document.h"

#include "kept_art.h"

#include <QPainter>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>
#include <memory>

namespace easel {

namespace {

QString number(double v) {
    return QString::number(v, 'g', 12);
}

// The drop shadow primitive written as the primitives it stands for, which librsvg draws
// (some versions draw nothing at all for feDropShadow, so the art under it vanished). An
// identity offset names the shadow's input, whatever it is, so the merge can name it again.
void writeDropShadow(QXmlStreamWriter& out, const QXmlStreamAttributes& a, int n) {
    const QString in = QString("easel-shadow-in-%1").arg(n);
    const QString blur = QString("easel-shadow-%1").arg(n);
    auto value = [&](const char* name, const char* fallback) {
        return a.hasAttribute(name) ? a.value(name).toString() : QString(fallback);
    };
    const QString style = a.value("style").toString();
    out.writeStartElement("feOffset");
    if (a.hasAttribute("in"))
        out.writeAttribute("in", a.value("in").toString());
    out.writeAttribute("result", in);
    out.writeEndElement();
    out.writeStartElement("feGaussianBlur");
    out.writeAttribute("in", in);
    out.writeAttribute("stdDeviation", value("stdDeviation", "2"));
    out.writeEndElement();
    out.writeStartElement("feOffset");
    out.writeAttribute("dx", value("dx", "2"));
    out.writeAttribute("dy", value("dy", "2"));
    out.writeAttribute("result", blur);
    out.writeEndElement();
    out.writeStartElement("feFlood");
    for (const char* name : {"flood-color", "flood-opacity", "style"})
        if (a.hasAttribute(name))
            out.writeAttribute(name, a.value(name).toString());
    if (style.isEmpty() && !a.hasAttribute("flood-color"))
        out.writeAttribute("flood-color", "black");
    out.writeEndElement();
    out.writeStartElement("feComposite");
    out.writeAttribute("in2", blur);
    out.writeAttribute("operator", "in");
    out.writeEndElement();
    out.writeStartElement("feMerge");
    for (const char* name : {"x", "y", "width", "height", "result"})
        if (a.hasAttribute(name))
            out.writeAttribute(name, a.value(name).toString());
    out.writeEmptyElement("feMergeNode");
    out.writeEmptyElement("feMergeNode");
    out.writeAttribute("in", in);
    out.writeEndElement();
}

// The element's text with every feDropShadow written out; text that does not read as XML is
// given back as it is, for librsvg to refuse.
QString expandDropShadows(const QString& xml) {
    if (!xml.contains(QLatin1String("feDropShadow")))
        return xml;
    QString expanded;
    QXmlStreamReader in(xml);
    QXmlStreamWriter out(&expanded);
    int shadows = 0;
    while (!in.atEnd()) {
        in.readNext();
        if (in.isStartDocument() || in.isEndDocument())
            continue;
        if (in.isStartElement() && in.name() == QLatin1String("feDropShadow") &&
            in.namespaceUri() == QLatin1String("http://www.w3.org/2000/svg")) {
            writeDropShadow(out, in.attributes(), shadows++);
            in.skipCurrentElement();
            continue;
        }
        out.writeCurrentToken(in);
    }
    return in.hasError() ? xml : expanded;
}

QByteArray wrap(const QString& source, const QString& defs, const QString& rootAttributes,
                const QTransform& t) {
    const QString matrix = QString("matrix(%1 %2 %3 %4 %5 %6)")
                               .arg(number(t.m11()), number(t.m12()), number(t.m21()),
                                    number(t.m22()), number(t.dx()), number(t.dy()));
    return QString(
               "<svg xmlns=\"http://www.w3.org/2000/svg\" "
               "xmlns:xlink=\"http://www.w3.org/1999/xlink\" %1>%2"
               "<g id=\"easel-kept\" transform=\"%3\">%4</g></svg>")
        .arg(rootAttributes, expandDropShadows(defs), matrix, expandDropShadows(source))
        .toUtf8();
}

using rsvg::Handle;
using rsvg::open;

// Whether librsvg can read the element drawn alone, untransformed; when not, *error has its
// reason, which names places in that text.
bool readable(const QString& source, const QString& defs, QString* error) {
    return bool(open(wrap(source, defs, QString(), QTransform()), error));
}

// Draws the element as drawKept does; *read (when given) says whether librsvg could read it.
// librsvg filters only what lies inside the picture it draws into: art that an offset moves
// into the picture, or a blur spreads into it, from outside would be cut off. The element is
// drawn into a picture larger by half its size on each side (while that stays small enough)
// and cut out of it.
constexpr double kMarginPictureLimit = 64e6;

bool draw(const QString& source, const QString& defs, const QTransform& toPixels, QImage* image,
          bool* read) {
    if (image->isNull())
        return false;
    if (image->format() != QImage::Format_ARGB32_Premultiplied)
        *image = image->convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image->width(), h = image->height();
    const bool roomy = 4.0 * w * h <= kMarginPictureLimit;
    const int mx = roomy ? w / 2 : 0, my = roomy ? h / 2 : 0;
    const Handle handle = open(wrap(source, defs,
                                    QString("width=\"%1\" height=\"%2\" viewBox=\"0 0 %1 %2\"")
                                        .arg(w + 2 * mx)
                                        .arg(h + 2 * my),
                                    toPixels * QTransform::fromTranslate(mx, my)),
                               nullptr);
    if (!handle) {
        if (read)
            *read = false;
        return false;
    }
    if (!roomy)
        return rsvg::draw(handle.get(), image);
    QImage whole(w + 2 * mx, h + 2 * my, QImage::Format_ARGB32_Premultiplied);
    whole.fill(Qt::transparent);
    if (!rsvg::draw(handle.get(), &whole))
        return false;
    QPainter painter(image);
    painter.drawImage(QPoint(0, 0), whole, QRect(mx, my, w, h));
    return true;
}

}  // namespace

bool keptExtent(const QString& source, const QString& defs, const QRectF& search, QRectF* extent,
                QString* error) {
    *extent = QRectF();
    if (search.isEmpty())
        return readable(source, defs, error);
    // librsvg measures neither filters nor masks: the element is drawn small over the area
    // and its inked pixels are found.
    const double scale = 512 / std::max(search.width(), search.height());
    const QSize size(std::max(1, int(std::ceil(search.width() * scale))),
                     std::max(1, int(std::ceil(search.height() * scale))));
    QImage probe(size, QImage::Format_ARGB32_Premultiplied);
    probe.fill(Qt::transparent);
    const QTransform toPixels =
        QTransform::fromTranslate(-search.x(), -search.y()) * QTransform::fromScale(scale, scale);
    bool read = true;
    if (!draw(source, defs, toPixels, &probe, &read)) {
        // Only a source librsvg cannot read is read again, alone, for the reason it gives.
        if ((read || readable(source, defs, error)) && error)
            *error = QStringLiteral("librsvg cannot draw it");
        return false;
    }
    int x0 = size.width(), y0 = size.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < size.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(probe.constScanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            if (qAlpha(row[x]) == 0)
                continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    }
    if (x1 < 0)
        return true;
    // A pixel of margin each side for what the small picture rounded away.
    *extent = QRectF(search.x() + (x0 - 1) / scale, search.y() + (y0 - 1) / scale,
                     (x1 - x0 + 3) / scale, (y1 - y0 + 3) / scale)
                  .intersected(search);
    return true;
}

bool drawKept(const QString& source, const QString& defs, const QTransform& toPixels,
              QImage* image) {
    return draw(source, defs, toPixels, image, nullptr);
}

}  // namespace easel
