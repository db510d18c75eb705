#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QUrl>

#include "linked_picture.h"
#include "svg_limits.h"
#include "svg_reader_impl.h"

namespace easel::svg::input {

namespace {

// The largest picture Easel takes in: a side and the pixel count.
constexpr int kMaxPictureSide = 30000;
constexpr double kMaxPicturePixels = 200e6;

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

void checkPictureSize(const Node& node, const QSize& size) {
    if (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide ||
        double(size.width()) * size.height() > kMaxPicturePixels)
        fail(node, QString("<image> holds a picture of %1 x %2 pixels, more than Easel "
                           "takes (%3 pixels a side, %4 million in all)")
                       .arg(size.width())
                       .arg(size.height())
                       .arg(kMaxPictureSide)
                       .arg(kMaxPicturePixels / 1e6));
}

}  // namespace

// A picture in a data: URI, held in `art`; *w and *h, where not given, become its size in
// pixels. False if it is a drawing, which is kept whole instead.
bool Reader::readEmbeddedPicture(const Node& node, const QString& href, Art& art, double* w,
                                 double* h) {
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
        return false;
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid())
        fail(node, QString("<image> holds a picture that cannot be read (%1)")
                       .arg(mime.isEmpty() ? "unknown type" : mime));
    checkPictureSize(node, size);
    art.mimeType = mime.isEmpty() ? "image/" + QString(reader.format()) : mime;
    art.pixelWidth = size.width();
    art.pixelHeight = size.height();
    art.bitsPerPixel = bitsPerPixel(art.data, reader.imageFormat());
    if (*w < 0)
        *w = size.width();
    if (*h < 0)
        *h = size.height();
    return true;
}

// A picture in a file of its own, linked from `art`; *w and *h, where not given, become its
// size in pixels. A missing or remote file is warned about and stands as a grey box; false
// if the picture is left out.
bool Reader::linkPicture(const Node& node, QString href, Art& art, double* w, double* h) {
    art.type = ArtType::Placed;
    const QUrl url(href);
    if (url.isLocalFile())
        href = url.toLocalFile();
    const bool local = url.scheme().isEmpty() || url.isLocalFile() || href.startsWith('/');
    if (local && QFileInfo(href).isRelative() && !baseDir_.isEmpty())
        href = QDir::cleanPath(QDir(baseDir_).absoluteFilePath(href));
    art.href = href;
    if (!local) {
        warn(node, QString("the linked image %1 is not a local file; a grey box stands in "
                           "for it")
                       .arg(href));
    } else if (const LinkedPicture picture = readLinkedPicture(href);
               picture.status == ReadStatus::Missing) {
        warn(node,
             QString("the linked image %1 is missing; a grey box stands in for it").arg(href));
    } else {
        if (picture.status != ReadStatus::Read || !picture.size.isValid())
            fail(node, QString("the linked image %1 cannot be read%2")
                           .arg(href, picture.error.isEmpty() ? QString() : ": " + picture.error));
        if (picture.svg) {
            const QStringList loop = links_.loopThrough(href);
            if (!loop.isEmpty()) {
                warn(node, QString("the linked drawing %1 links back to a drawing being "
                                   "read (%2); it is left out")
                               .arg(href, loop.join(" -> ")));
                return false;
            }
        } else {
            checkPictureSize(node, picture.size);
        }
        if (*w < 0)
            *w = picture.size.width();
        if (*h < 0)
            *h = picture.size.height();
    }
    if (*w < 0 || *h < 0)
        fail(node, "a linked <image> needs its width and height");
    return true;
}

ArtId Reader::makeImage(const Node& node, const QTransform& ctm) {
    const QString href = node.href();
    Art art;
    common(node, art);
    art.toDocument = ctm;
    art.aspect = node.attr("preserveAspectRatio").trimmed();
    double w = lengthAttr(node, "width", -1), h = lengthAttr(node, "height", -1);
    if (href.isEmpty()) {
        warn(node, "an <image> without a picture (no href) draws nothing");
        return kNoArt;
    }
    if (href.startsWith("data:", Qt::CaseInsensitive)) {
        if (!readEmbeddedPicture(node, href, art, &w, &h))
            return makeKept(node, Context{ctm, Style{}, 0}, QString());
    } else if (!linkPicture(node, href, art, &w, &h)) {
        return kNoArt;
    }
    if (w <= 0 || h <= 0)
        return kNoArt;
    art.frame = QRectF(lengthAttr(node, "x"), lengthAttr(node, "y"), w, h);
    return create(std::move(art));
}

}  // namespace easel::svg::input
