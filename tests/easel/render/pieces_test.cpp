// Drawing in pieces, as Easel's canvas does on its worker threads: an envelope drawn in runs
// laid over each other makes the picture drawn whole, and a flat picture bent through a mesh
// lands where the exact bend does.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

#include "image_difference.h"
#include "image_warp.h"
#include "read_document.h"
#include "renderer.h"
#include "svg.h"
#include "warp.h"

namespace easel {
namespace {

// Overlapping shapes (so that the order of the runs shows), a clipped group (so that each
// run carries its clip) and a stroke, inside one envelope.
constexpr char kArt[] = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="200pt" height="100pt"
    viewBox="0 0 200 100">
  <defs><clipPath id="c"><circle cx="150" cy="50" r="30"/></clipPath></defs>
  <rect x="10" y="10" width="80" height="60" fill="#ff0000"/>
  <rect x="40" y="30" width="80" height="60" fill="#0000ff" fill-opacity="0.6"/>
  <g clip-path="url(#c)">
    <rect x="110" y="10" width="80" height="80" fill="#00ff00"/>
    <rect x="140" y="40" width="60" height="60" fill="#ff00ff"/>
  </g>
  <path d="M 10 90 C 60 60 140 120 190 80" fill="none" stroke="#000000" stroke-width="3"/>
</svg>)svg";

struct Bent {
    Document doc;
    ArtId envelope = kNoArt;
    QTransform view;
    QSize size{400, 240};
};

Bent bentArt() {
    Bent b;
    b.doc = fixture::readDocument(kArt, {}, nullptr, "art.svg");
    b.doc.walk([&](const Art& a) {
        if (a.parent != kNoArt && b.doc.art(a.parent)->parent == kNoArt)
            b.doc.art(a.id)->selected = true;
        return true;
    });
    EXPECT_EQ(b.doc.makeEnvelope(0, 0, &b.envelope), plugin::host::kNoError);
    Mesh& mesh = b.doc.art(b.doc.art(b.envelope)->meshArt)->mesh;
    // Lift the top-right corner and bow the bottom: the map is far from flat.
    mesh.vertex(1, 1).p += QPointF(20, 25);
    mesh.vertex(0, 0).tangent[0] += QPointF(0, -20);
    b.view = areaToDevice(Rect{-20, -40, 240, 140}, QSizeF(b.size));
    return b;
}

QImage clear(const QSize& size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

using tessaly::test::ImageDifference;
using tessaly::test::imageDifference;

class RunsOfAnEnvelope : public ::testing::TestWithParam<int> {};

TEST_P(RunsOfAnEnvelope, LaidOverEachOtherMakeTheWholePicture) {
    const Bent b = bentArt();
    QImage whole = clear(b.size);
    {
        QPainter painter(&whole);
        painter.setTransform(b.view);
        renderArt(b.doc, b.envelope, painter);
    }
    const int parts = GetParam();
    QImage laid = clear(b.size);
    for (int part = 0; part < parts; ++part) {
        QImage run = clear(b.size);
        {
            QPainter painter(&run);
            painter.setTransform(b.view);
            renderArt(b.doc, b.envelope, painter, part, parts);
        }
        QPainter over(&laid);
        over.drawImage(0, 0, run);
    }
    // Antialiased edges blend in a different order: a level or two, never a shape.
    const ImageDifference d = imageDifference(whole, laid, 3);
    EXPECT_EQ(d.pixels, 0) << "largest difference " << d.largest;
}

INSTANTIATE_TEST_SUITE_P(Parts, RunsOfAnEnvelope, ::testing::Values(1, 2, 3, 8, 20));

TEST(RunsOfAnEnvelope, EachRunDrawsOnlyItsShare) {
    const Bent b = bentArt();
    QImage first = clear(b.size), last = clear(b.size);
    {
        QPainter painter(&first);
        painter.setTransform(b.view);
        renderArt(b.doc, b.envelope, painter, 0, 5);
    }
    {
        QPainter painter(&last);
        painter.setTransform(b.view);
        renderArt(b.doc, b.envelope, painter, 4, 5);
    }
    // Five pieces, five runs: the red rectangle first, the black curve last.
    auto has = [](const QImage& image, QRgb colour) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if ((image.pixel(x, y) & 0xffffff) == (colour & 0xffffff) &&
                    qAlpha(image.pixel(x, y)) == 255)
                    return true;
        return false;
    };
    EXPECT_TRUE(has(first, qRgb(255, 0, 0)));
    EXPECT_FALSE(has(first, qRgb(0, 0, 0)));
    EXPECT_TRUE(has(last, qRgb(0, 0, 0)));
    EXPECT_FALSE(has(last, qRgb(255, 0, 0)));
}

TEST(RunsOfAnEnvelope, AStopLeavesTheRunUnfinishedAndSaysSo) {
    const Bent b = bentArt();
    QImage whole = clear(b.size);
    {
        QPainter painter(&whole);
        painter.setTransform(b.view);
        renderArt(b.doc, b.envelope, painter);
    }
    struct Case {
        int stopAfter;  // how many times the stop says no first; -1: never yes
        bool finished;
    };
    for (const Case c : {Case{-1, true}, Case{0, false}}) {
        int asked = 0;
        QImage run = clear(b.size);
        bool finished = false;
        {
            QPainter painter(&run);
            painter.setTransform(b.view);
            finished = renderArt(b.doc, b.envelope, painter, 0, 1,
                                 [&] { return c.stopAfter >= 0 && asked++ >= c.stopAfter; });
        }
        EXPECT_EQ(finished, c.finished) << "stop after " << c.stopAfter;
        const ImageDifference d = imageDifference(whole, run, 3);
        if (c.finished)
            EXPECT_EQ(d.pixels, 0) << "largest " << d.largest;
        else
            EXPECT_EQ(imageDifference(clear(b.size), run, 0).pixels, 0) << "drew after the stop";
    }
}

TEST(WarpImage, AFlatPictureBentThroughTheMeshCoversWhatTheExactBendPaints) {
    const Bent b = bentArt();
    const Art* envelope = b.doc.art(b.envelope);
    const Rect bounds = b.doc.bounds(envelope->contents);
    // The contents flat, at twice the view's resolution.
    const QSize flatSize(int(bounds.width() * 4), int(bounds.height() * 4));
    QImage flat = clear(flatSize);
    {
        QPainter painter(&flat);
        painter.setTransform(areaToDevice(bounds, QSizeF(flatSize)));
        renderArt(b.doc, envelope->contents, painter);
    }
    QImage exact = clear(b.size), quick = clear(b.size);
    {
        QPainter painter(&exact);
        painter.setTransform(b.view);
        renderArt(b.doc, b.envelope, painter);
    }
    const MeshMap map(b.doc.art(envelope->meshArt)->mesh, bounds);
    // One patch here, where a label's mesh has 128: as many cells as a label's mesh gets.
    constexpr int kCells = 16;
    warpImage(flat, bounds, map, b.view, quick, 0, -1, kCells);
    // Resampled, the edges are soft and the cells' chords cut corners by a pixel or so; the
    // shapes are where they belong.
    const ImageDifference d = imageDifference(exact, quick, 96);
    EXPECT_LT(d.pixels, exact.width() * exact.height() / 100) << "largest " << d.largest;

    // Drawn in two bands, the picture is the same.
    QImage banded = clear(b.size);
    warpImage(flat, bounds, map, b.view, banded, 0, 100, kCells);
    warpImage(flat, bounds, map, b.view, banded, 100, -1, kCells);
    EXPECT_EQ(imageDifference(quick, banded, 0).pixels, 0);
}

TEST(WarpImage, SharedEdgesLeaveNoSeams) {
    // A flat opaque picture through the rectangle's own mesh: every pixel inside is painted
    // exactly once, so a half-transparent colour comes out even, without lines where cells
    // meet.
    Mesh mesh = Mesh::rectangle(Rect{0, 0, 100, 50});
    mesh.insertU(0.5);
    mesh.insertU(0.25);
    mesh.insertV(0.5);
    const MeshMap map(mesh, Rect{0, 0, 100, 50});
    QImage flat(QSize(100, 50), QImage::Format_ARGB32_Premultiplied);
    flat.fill(QColor(0, 0, 255, 128));
    QImage target = clear(QSize(100, 50));
    warpImage(flat, Rect{0, 0, 100, 50}, map, areaToDevice(Rect{0, 0, 100, 50}, QSizeF(100, 50)),
              target);
    for (int y = 1; y < 49; ++y)
        for (int x = 1; x < 99; ++x)
            ASSERT_EQ(qAlpha(target.pixel(x, y)), 128) << "at " << x << "," << y;
}

}  // namespace
}  // namespace easel
