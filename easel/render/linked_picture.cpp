/*
 * Reads a linked picture's file within a byte bound, tells a drawing from a raster first by its
 * leading bytes (gzip or markup) and then by Qt's format guess, and keeps the unpacked bytes along
 * with the size. readLinkedPicture comes first; drawLinkedPicture works only from what it kept,
 * decoding rasters through Qt's readers and drawings through librsvg, without reading the file
 * again.
 */
#include "rsvg_document.h"

#include "linked_picture.h"

#include <QBuffer>
#include <QImageReader>

#include <cmath>
#include <memory>

namespace easel {

namespace {

using rsvg::Handle;

// Markup, not a raster format: what follows a byte-order mark and blanks is a '<'.
bool looksLikeMarkup(const QByteArray& data) {
    // A UTF-8 byte-order mark is three bytes long, so "\xef\xbb\xbf  <svg" reaches '<' at index 5.
    int i = data.startsWith("\xef\xbb\xbf") ? 3 : 0;
    while (i < data.size() &&
           (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    return i < data.size() && data[i] == '<';
}

// A drawing's own size in pixels: its width and height, else its view box, else the size
// browsers give a picture without one.
QSize drawingSize(RsvgHandle* handle) {
    double w = 0, h = 0;
    // Each side is capped at 1e9 before rounding up, so the int conversion cannot overflow; a
    // width of 2.3 becomes 3 pixels.
    if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h) && w > 0 && h > 0)
        return QSize(int(std::ceil(std::min(w, 1e9))), int(std::ceil(std::min(h, 1e9))));
    gboolean hasWidth = false, hasHeight = false, hasViewBox = false;
    RsvgLength width{}, height{};
    RsvgRectangle viewBox{};
    rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &width, &hasHeight, &height,
                                         &hasViewBox, &viewBox);
    if (hasViewBox && viewBox.width > 0 && viewBox.height > 0)
        return QSize(int(std::ceil(std::min(viewBox.width, 1e9))),
                     int(std::ceil(std::min(viewBox.height, 1e9))));
    // With neither a size nor a usable view box, the picture is 300 x 150 pixels.
    return QSize(300, 150);
}

}  // namespace

LinkedPicture readLinkedPicture(const QString& path) {
    LinkedPicture p;
    QByteArray raw;
    p.status = readRegularFile(path, kMaxFileBytes, &raw, &p.error);
    if (p.status != ReadStatus::Read)
        return p;
    p.svg = isGzip(raw) || looksLikeMarkup(raw);
    if (!p.svg) {
        p.data = raw;
        QBuffer buffer(&p.data);
        QImageReader reader(&buffer);
        // Qt's own guess, in case a drawing hides behind something that is not markup.
        p.svg = reader.format() == "svg" || reader.format() == "svgz";
        if (!p.svg) {
            p.size = reader.size();
            // The error is set, but the bytes and any size found are still kept.
            if (!reader.canRead() || !p.size.isValid())
                p.error = reader.errorString();
            return p;
        }
    }
    // On failure the data is cleared, so no half-unpacked bytes are kept.
    if (!unpackGzip(raw, kMaxFileBytes, &p.data, &p.error)) {
        p.data.clear();
        return p;
    }
    const Handle handle = rsvg::open(p.data, &p.error);
    // When librsvg cannot open the drawing, the size stays invalid and p.error holds librsvg's
    // reason, so drawLinkedPicture returns a null image.
    if (handle)
        p.size = drawingSize(handle.get());
    return p;
}

QImage drawLinkedPicture(const LinkedPicture& picture) {
    if (picture.status != ReadStatus::Read || !picture.size.isValid())
        return QImage();
    if (!picture.svg) {
        // This is a copy because QBuffer takes a non-const byte array.
        QByteArray data = picture.data;
        QBuffer buffer(&data);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        return reader.read();
    }
    const Handle handle = rsvg::open(picture.data, nullptr);
    // An empty size gives a null image rather than a zero-sized picture.
    if (!handle || picture.size.isEmpty())
        return QImage();
    QImage image(picture.size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return QImage();
    image.fill(Qt::transparent);
    return rsvg::draw(handle.get(), &image) ? image : QImage();
}

}  // namespace easel
