#pragma once

// A small document built in code: two layers, a group of two squares, a loose square, a
// one-bit raster image and a placed image, one artboard. And what tests of documents made
// otherwise share: art found and selected by name, pictures to embed.

#include <QBuffer>
#include <QImage>
#include <QString>
#include <QStringList>

#include "document.h"
#include "near.h"

// The tolerance assertion of near.h, for Qt points.
#define EXPECT_QPOINT_NEAR(actual, expected, tolerance) \
    EXPECT_POINT_NEAR(::easel::fixture::pt(actual), ::easel::fixture::pt(expected), tolerance)

namespace easel::fixture {

inline plugin::Point pt(const QPointF& p) {
    return plugin::Point{p.x(), p.y()};
}

inline Art square(double x, double y, double size, const QString& name = {}) {
    Art a;
    a.type = ArtType::Path;
    a.name = name;
    const QPointF pts[4] = {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}};
    for (const QPointF& p : pts)
        a.anchors.push_back(Anchor{p, p, p, true});
    a.closed = true;
    a.style.fillPaint = true;
    a.style.fill.red = 1;
    return a;
}

// The art named `name`, the first made when several are, inside envelopes too; null when no
// art is.
inline const Art* named(const Document& doc, const QString& name) {
    for (const auto& [id, art] : doc.state().arts)
        if (art.name == name)
            return &art;
    return nullptr;
}

// Selects all art named one of `names` (inside envelopes too), besides what is selected
// already. Returns the names that no art bears.
inline QStringList selectNamed(Document& doc, const QStringList& names) {
    QStringList missing;
    for (const QString& name : names) {
        bool found = false;
        for (const auto& [id, art] : doc.state().arts) {
            if (art.name == name) {
                doc.art(id)->selected = true;
                found = true;
            }
        }
        if (!found)
            missing << name;
    }
    return missing;
}

// Selects the top-level art of every layer and bends it into a new envelope, as a user
// making a label of the whole drawing does; the document's answer, the envelope in *envelope.
inline Error envelopeAllArt(Document& doc, ArtId* envelope) {
    for (const Layer& layer : doc.layers())
        for (ArtId id : doc.art(layer.group)->members)
            doc.art(id)->selected = true;
    return doc.makeEnvelope(0, 50, envelope);
}

inline QByteArray pngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// For an SVG image's href.
inline QString pngDataUri(const QImage& image) {
    return "data:image/png;base64," + QString::fromLatin1(pngBytes(image).toBase64());
}

// An 8 x 8 one-bit PNG.
inline QByteArray monoPng() {
    QImage image(8, 8, QImage::Format_Mono);
    image.setColor(0, qRgb(0, 0, 0));
    image.setColor(1, qRgb(255, 255, 255));
    image.fill(0);
    return pngBytes(image);
}

struct Sample {
    Document doc;
    LayerId back = 0;
    LayerId front = 0;
    ArtId raster = 0;
    ArtId placed = 0;
    ArtId group = 0;
    ArtId a = 0;
    ArtId b = 0;
    ArtId c = 0;

    Sample() {
        back = doc.addLayer("Back");
        front = doc.addLayer("Front");
        Art r;
        r.type = ArtType::Raster;
        r.frame = QRectF(0, 0, 8, 8);
        r.toDocument = QTransform(1, 0, 0, -1, 100, 100);  // y down in the picture
        r.bitsPerPixel = 1;
        r.pixelWidth = 8;
        r.pixelHeight = 8;
        r.mimeType = "image/png";
        r.data = monoPng();
        raster = doc.addArt(doc.layer(back)->group, r);
        Art p;
        p.type = ArtType::Placed;
        p.frame = QRectF(0, 0, 20, 10);
        p.toDocument = QTransform(1, 0, 0, -1, 200, 50);
        p.href = "/pictures/photo.jpg";
        placed = doc.addArt(doc.layer(back)->group, p);
        Art g;
        g.type = ArtType::Group;
        g.name = "pair";
        group = doc.addArt(doc.layer(front)->group, g);
        a = doc.addArt(group, square(0, 0, 10, "a"));
        b = doc.addArt(group, square(20, 0, 10, "b"));
        c = doc.addArt(doc.layer(front)->group, square(0, 40, 5, "c"));
        doc.addArtboard("Page", Rect{0, 0, 300, 200});
    }
};

}  // namespace easel::fixture
