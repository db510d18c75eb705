// A job's bend and picture made on every core: the runs of a measurement keep the outlines
// and find the bounds one thread would, and a picture drawn in bands of rows is the picture
// drawn by one painter.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <atomic>
#include <vector>

#include "bent_outlines.h"
#include "fixture.h"
#include "image_difference.h"
#include "read_document.h"
#include "render_parts.h"
#include "renderer.h"
#include "worker_pool.h"

namespace easel {
namespace {

// Enough stroked blobs for many runs and bands, over and under a faded group, a clipped one,
// a multiplied one and a gradient, all bent by one envelope whose mesh pulls a corner out.
QByteArray busyLabel() {
    QByteArray svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 300 150\" width=\"300pt\" "
        "height=\"150pt\"><defs><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"#fc0\"/>"
        "<stop offset=\"1\" stop-color=\"#06c\"/></linearGradient>"
        "<clipPath id=\"c\"><circle cx=\"220\" cy=\"75\" r=\"40\"/></clipPath></defs>"
        "<rect x=\"5\" y=\"5\" width=\"290\" height=\"40\" fill=\"url(#g)\"/>";
    for (int row = 0; row < 30; ++row) {
        for (int column = 0; column < 60; ++column) {
            const double x = 2 + column * 5, y = 2 + row * 5;
            svg += QString(
                       "<path d=\"M%1 %2c1 -2 3 -2 4 0s-1 3 -2 3s-2 -1 -2 -3z\" fill=\"#%3\" "
                       "stroke=\"#222\" stroke-width=\"0.4\"/>")
                       .arg(x)
                       .arg(y + 1)
                       .arg(QString::number(0x204060 + row * 0x050301 + column * 0x010203, 16))
                       .toUtf8();
        }
    }
    svg +=
        "<g opacity=\"0.5\"><rect x=\"20\" y=\"60\" width=\"120\" height=\"70\" fill=\"#33c\" "
        "stroke=\"#000\" stroke-width=\"3\"/></g>"
        "<g clip-path=\"url(#c)\"><rect x=\"170\" y=\"20\" width=\"100\" height=\"110\" "
        "fill=\"#3c3\"/><path d=\"M170 20L270 130\" stroke=\"#c00\" stroke-width=\"6\"/></g>"
        "<g style=\"mix-blend-mode:multiply\"><circle cx=\"150\" cy=\"75\" r=\"50\" "
        "fill=\"#f90\"/></g></svg>";
    return svg;
}

struct Label {
    Document doc;
    ArtId envelope = kNoArt;
};

Label bentBusyLabel() {
    Label l;
    l.doc = fixture::readDocument(busyLabel());
    EXPECT_EQ(fixture::envelopeAllArt(l.doc, &l.envelope), plugin::host::kNoError);
    Mesh& mesh = l.doc.art(l.doc.art(l.envelope)->meshArt)->mesh;
    mesh.vertex(1, 1).p += QPointF(40, 20);
    mesh.vertex(1, 1).tangent[0] += QPointF(30, 10);
    mesh.vertex(0, 0).tangent[1] += QPointF(-10, 25);
    return l;
}

QPainterPath replayed(const PathRecording* recording) {
    PainterPathSink sink;
    if (recording)
        recording->replay(sink);
    return sink.path();
}

class MeasuredInRuns : public ::testing::TestWithParam<double> {};

TEST_P(MeasuredInRuns, FindTheBoundsAndKeepTheOutlinesOfOneThread) {
    const double dpi = GetParam();
    const Label l = bentBusyLabel();
    BentOutlines inRuns(bendTolerance(dpi / 72)), alone(bendTolerance(dpi / 72));
    bool empty = true;
    const Rect runs = paintedBounds(l.doc, l.envelope, &empty, &inRuns);
    ASSERT_FALSE(empty);
    const std::optional<Rect> one = measureRun(l.doc, WalkRun{l.envelope}, alone);
    ASSERT_TRUE(one);
    EXPECT_TRUE(runs.x0 == one->x0 && runs.y0 == one->y0 && runs.x1 == one->x1 &&
                runs.y1 == one->y1)
        << "in runs " << runs.x0 << ", " << runs.y0 << " - " << runs.x1 << ", " << runs.y1
        << "; one thread " << one->x0 << ", " << one->y0 << " - " << one->x1 << ", " << one->y1;
    int paths = 0;
    auto sameOutlines = [&](const Art& a) {
        if (a.type != ArtType::Path)
            return true;
        ++paths;
        for (const bool closed : {true, false}) {
            const PathRecording* mine = inRuns.find(a.id, 1, closed);
            const PathRecording* theirs = alone.find(a.id, 1, closed);
            EXPECT_EQ(!mine, !theirs) << "path " << a.id << (closed ? " closed" : " open");
            EXPECT_TRUE(replayed(mine) == replayed(theirs))
                << "path " << a.id << (closed ? " closed" : " open") << " bent differently";
        }
        return true;
    };
    l.doc.walkFrom(l.doc.art(l.envelope)->contents, sameOutlines);
    EXPECT_GT(paths, 1800);
}

INSTANTIATE_TEST_SUITE_P(Resolutions, MeasuredInRuns, ::testing::Values(72.0, 300.0),
                         [](const ::testing::TestParamInfo<double>& c) {
                             return QString::number(c.param).toStdString() + "dpi";
                         });

struct PictureCase {
    const char* name;
    double dpi;
    QColor background;
    bool measuredFirst;  // as a job does: the outlines kept from sizing the page
};

class DrawnInBands : public ::testing::TestWithParam<PictureCase> {};

TEST_P(DrawnInBands, MakeThePictureOfOnePainter) {
    const PictureCase c = GetParam();
    const Label l = bentBusyLabel();
    BentOutlines outlines(bendTolerance(c.dpi / 72));
    Rect area = outputArea(l.doc);
    if (c.measuredFirst) {
        bool empty = true;
        const Rect bent = paintedBounds(l.doc, l.envelope, &empty, &outlines);
        bool none = false;
        unite(area, none, bent);
    }
    const QImage bands = renderImage(l.doc, area, c.dpi, c.background, &outlines);
    ASSERT_FALSE(bands.isNull());
    auto onePainter = [&](BentOutlines* kept) {
        QImage one(bands.size(), QImage::Format_ARGB32_Premultiplied);
        one.fill(c.background);
        QPainter painter(&one);
        painter.setTransform(areaToDevice(area, one.size()));
        renderDocument(l.doc, painter, kept);
        return one;
    };
    // One painter drawing the outlines the bands drew: the same pixels, but that a faded or
    // blended group's layer covers the band's rows only, its shapes drawn a whole number of
    // pixels apart, which rounds a level differently here and there.
    const tessaly::test::ImageDifference same =
        tessaly::test::imageDifference(bands, onePainter(&outlines), 1);
    EXPECT_EQ(same.pixels, 0) << "largest difference " << same.largest << " at " << c.dpi << " dpi";
    // Bent afresh to the picture's own scale, which its whole pixels make differ a little from
    // the resolution's, and flattened to straight sides there: an edge may move by the sides'
    // quarter pixel, so edge pixels may differ by up to a quarter of their coverage, and
    // nothing else may.
    const tessaly::test::ImageDifference afresh =
        tessaly::test::imageDifference(bands, onePainter(nullptr), 64);
    EXPECT_EQ(afresh.pixels, 0) << "largest difference " << afresh.largest << " at " << c.dpi
                                << " dpi";
}

INSTANTIATE_TEST_SUITE_P(Pictures, DrawnInBands,
                         ::testing::Values(PictureCase{"Screen", 72, Qt::white, false},
                                           PictureCase{"Unmeasured", 150, Qt::transparent, false},

                                           PictureCase{"Job", 150, Qt::transparent, true},
                                           PictureCase{"Print", 300, Qt::white, true}),
                         [](const ::testing::TestParamInfo<PictureCase>& c) {
                             return c.param.name;
                         });

TEST(WorkerPool, DoesEveryJobOnceWhateverTheCount) {
    for (const int count : {0, 1, 3, 8, 1000}) {
        std::vector<std::atomic<int>> done(static_cast<size_t>(count));
        runInParallel(count, [&](int k) { ++done[static_cast<size_t>(k)]; });
        for (int k = 0; k < count; ++k)
            EXPECT_EQ(done[static_cast<size_t>(k)].load(), 1) << "job " << k << " of " << count;
    }
}

TEST(WorkerPool, JobsThatSplitTheirOwnWorkFinish) {
    constexpr int kOuter = 16, kInner = 50;
    std::vector<std::atomic<int>> done(kOuter * kInner);
    runInParallel(kOuter, [&](int outer) {
        runInParallel(kInner,
                      [&](int inner) { ++done[static_cast<size_t>(outer * kInner + inner)]; });
    });
    for (int k = 0; k < kOuter * kInner; ++k)
        EXPECT_EQ(done[static_cast<size_t>(k)].load(), 1) << "job " << k;
}

}  // namespace
}  // namespace easel
