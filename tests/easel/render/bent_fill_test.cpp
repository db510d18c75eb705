// Open subpaths that are filled, bent: the fill closes each with a side that bends with the
// rest, so a fill of no area (a line drawn forth only, with the default black fill) stays
// without area, in the PNG and in the SVG written, and a stroke stays open.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdlib>

#include "read_document.h"
#include "renderer.h"
#include "svg.h"

namespace easel {
namespace {

// The art in a frame (a thin blue outline, so the contents have a height), bent into an arch
// whose middle rises by `rise` points.
Document archedLabel(const QString& art, double rise) {
    const QByteArray svg =
        QString(
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"100\" "
            "viewBox=\"0 0 200 100\"><rect x=\"1\" y=\"1\" width=\"198\" height=\"98\" "
            "fill=\"none\" stroke=\"#00f\"/>%1</svg>")
            .arg(art)
            .toUtf8();
    Document doc = fixture::readDocument(svg, {}, nullptr, "label.svg");
    doc.walk([&](const Art& a) {
        if (a.parent == doc.layers().front().group)
            doc.art(a.id)->selected = true;
        return true;
    });
    ArtId envelope = kNoArt;
    EXPECT_EQ(doc.makeEnvelope(0, 50, &envelope), plugin::host::kNoError);
    Mesh& mesh = doc.art(doc.art(envelope)->meshArt)->mesh;
    // The handles along u lift each row's sides into a curve whose middle rises by `rise`.
    for (int i = 0; i <= mesh.columns(); ++i)
        for (int j = 0; j <= mesh.rows(); ++j) {
            MeshVertex& v = mesh.vertex(i, j);
            for (int k : {0, 1})
                if (v.tangent[k] != v.p)
                    v.tangent[k].ry() += rise * 4 / 3;
        }
    return doc;
}

// Pixels of a colour close to `colour` (each channel within 60) and mostly opaque.
int pixelsLike(const QImage& image, const QColor& colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 128 && std::abs(c.red() - colour.red()) < 60 &&
                std::abs(c.green() - colour.green()) < 60 &&
                std::abs(c.blue() - colour.blue()) < 60)
                ++count;
        }
    return count;
}

struct OpenFill {
    const char* what;
    const char* art;
    QColor stroke;  // what must still show: the stroke, all along the line
};

void PrintTo(const OpenFill& c, std::ostream* os) {
    *os << c.what;
}

class BentOpenFill : public ::testing::TestWithParam<OpenFill> {};

TEST_P(BentOpenFill, StaysWithoutArea) {
    const OpenFill& c = GetParam();
    const Document doc = archedLabel(c.art, 40);
    const Rect area{-10, -10, 210, 150};
    const QImage drawn = renderImage(doc, area, 72);
    ASSERT_FALSE(drawn.isNull());
    EXPECT_EQ(pixelsLike(drawn, Qt::black), 0) << c.what << ": black slivers in the PNG";
    EXPECT_GT(pixelsLike(drawn, c.stroke), 150) << c.what << ": the stroke is missing";

    // The SVG written shows the bent art as paths, as a viewer draws them.
    QSvgRenderer viewer(writeSvg(doc, {}));
    ASSERT_TRUE(viewer.isValid());
    QImage written(drawn.size(), QImage::Format_ARGB32_Premultiplied);
    written.fill(Qt::transparent);
    QPainter painter(&written);
    painter.setRenderHint(QPainter::Antialiasing);
    viewer.render(&painter);
    painter.end();
    EXPECT_EQ(pixelsLike(written, Qt::black), 0) << c.what << ": black slivers in the SVG";
    EXPECT_GT(pixelsLike(written, c.stroke), 150) << c.what << ": the stroke is missing";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BentOpenFill,
    ::testing::Values(OpenFill{"a flag's stripes",
                               "<path d=\"M 0 30 H 200\" stroke=\"#c33\" stroke-width=\"6\"/>"
                               "<path d=\"M 0 70 H 200\" stroke=\"#c33\" stroke-width=\"6\"/>",
                               QColor(0xcc, 0x33, 0x33)},
                      OpenFill{"subpaths of one path, one of them closed and white",
                               "<path d=\"M 10 50 H 190 M 20 20 H 60 V 40 H 20 Z\" stroke=\"#3c3\" "
                               "stroke-width=\"4\" fill=\"#fff\"/><path d=\"M 10 80 H 190\"/>"
                               "<path d=\"M 10 90 H 190\" stroke=\"#3c3\" stroke-width=\"4\"/>",
                               QColor(0x33, 0xcc, 0x33)}));

// An open subpath with area is still filled, its closing side bent: the middle of the arch
// under a bent "roof" line is filled.
TEST(BentOpenFillArea, ClosesAlongTheBentSide) {
    const Document doc = archedLabel("<path d=\"M 10 90 L 100 10 L 190 90\" fill=\"#c33\"/>", 40);
    const QImage drawn = renderImage(doc, Rect{-10, -10, 210, 150}, 72);
    EXPECT_GT(pixelsLike(drawn, QColor(0xcc, 0x33, 0x33)), 3000);
    EXPECT_EQ(pixelsLike(drawn, Qt::black), 0);
}

}  // namespace
}  // namespace easel
