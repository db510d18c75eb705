// The canvas's exact pictures drawn on worker threads: the same picture whatever the number
// of threads, and a change of mesh while one is being drawn never brings back the old bend.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "canvas.h"
#include "document.h"
#include "image_difference.h"
#include "qt_wait.h"
#include "svg.h"

namespace easel {
namespace {

// Overlapping half-transparent rings with strokes, many enough that a picture is drawn in
// many runs: the order of the runs shows wherever two overlap.
QByteArray overlappingRings(int count) {
    QByteArray svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400pt\" "
        "height=\"200pt\" viewBox=\"0 0 400 200\">\n";
    for (int k = 0; k < count; ++k) {
        const double x = 20 + (k * 37) % 360, y = 20 + (k * 53) % 160;
        svg += QString(
                   "<circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"#%4\" fill-opacity=\"0.7\" "
                   "stroke=\"#202020\" stroke-width=\"1.5\"/>\n")
                   .arg(x)
                   .arg(y)
                   .arg(8 + k % 11)
                   .arg((k * 0x3f2a17) & 0xffffff, 6, 16, QChar('0'))
                   .toUtf8();
    }
    return svg + "</svg>";
}

struct Label {
    Document doc;
    ArtId envelope = kNoArt;
    Mesh& mesh() { return doc.art(doc.art(envelope)->meshArt)->mesh; }
};

std::unique_ptr<Label> label(int rings) {
    auto l = std::make_unique<Label>();
    QString error;
    EXPECT_TRUE(readSvg(overlappingRings(rings), "rings.svg", QString(), &l->doc, &error))
        << error.toStdString();
    l->doc.walk([&](const Art& a) {
        if (a.parent != kNoArt && l->doc.art(a.parent)->parent == kNoArt)
            l->doc.art(a.id)->selected = true;
        return true;
    });
    EXPECT_EQ(l->doc.makeEnvelope(0, 0, &l->envelope), plugin::host::kNoError);
    return l;
}

// Bends the mesh further at every turn, so that every turn is a change. Inwards: the label
// stays on its page, so every canvas fitted to the page has the same view.
void bend(Mesh& mesh, int turn) {
    mesh.vertex(1, 1).p -= QPointF(6 + turn, 9 + turn);
    mesh.vertex(0, 0).tangent[0] += QPointF(0, 5 + turn);
}

std::unique_ptr<Canvas> canvasOf(Document& doc, int threads) {
    auto canvas = std::make_unique<Canvas>();
    canvas->setWorkerThreads(threads);
    canvas->resize(500, 300);
    canvas->setDocument(&doc);
    canvas->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(canvas.get()));
    canvas->finishPictures();
    return canvas;
}

using tessaly::test::ImageDifference;
using tessaly::test::imageDifference;

// Antialiased edges of runs laid over each other blend in another order: a level for each
// run an edge crosses, never a shape (which differs by a hundred and more).
constexpr int kSlack = 8;

class ExactPicture : public ::testing::TestWithParam<int> {};

TEST_P(ExactPicture, DrawnOnManyThreadsIsTheOneDrawnOnOne) {
    auto l = label(300);
    bend(l->mesh(), 0);
    auto serial = canvasOf(l->doc, 1);
    auto parallel = canvasOf(l->doc, GetParam());
    const ImageDifference first = imageDifference(serial->picture(), parallel->picture(), kSlack);
    EXPECT_EQ(first.pixels, 0) << "largest difference " << first.largest;

    // And again after a change of mesh, drawn from the pictures kept.
    bend(l->mesh(), 1);
    for (Canvas* canvas : {serial.get(), parallel.get()}) {
        canvas->meshesChanged();
        canvas->repaint();
        canvas->finishPictures();
        EXPECT_EQ(canvas->previewsShown(), 0);
    }
    const ImageDifference after = imageDifference(serial->picture(), parallel->picture(), kSlack);
    EXPECT_EQ(after.pixels, 0) << "largest difference " << after.largest;
}

INSTANTIATE_TEST_SUITE_P(Threads, ExactPicture, ::testing::Values(2, 3, 8, 17));

TEST(ExactPicture, AChangeWhileOneIsDrawnNeverBringsBackTheOldBend) {
    auto l = label(1500);
    auto canvas = canvasOf(l->doc, 4);
    for (int turn = 0; turn < 4; ++turn) {
        // A change, its preview on screen and its exact picture under way...
        bend(l->mesh(), 2 * turn);
        canvas->meshesChanged();
        canvas->repaint();
        ASSERT_EQ(canvas->previewsShown(), 1);
        QCoreApplication::sendPostedEvents(canvas.get(), QEvent::MetaCall);
        // ...then another change before it is in.
        bend(l->mesh(), 2 * turn + 1);
        canvas->meshesChanged();

        auto reference = canvasOf(l->doc, 1);
        // Until the new exact picture is in, the canvas shows the preview of the new mesh;
        // once it is in, it is the new bend.
        bool exact = false;
        const bool settled = tessaly::test::processEventsUntil(
            [&] {
                canvas->repaint();
                if (canvas->previewsShown() == 1)
                    return false;
                const ImageDifference d =
                    imageDifference(reference->picture(), canvas->picture(), kSlack);
                EXPECT_EQ(d.pixels, 0) << "turn " << turn << ": largest " << d.largest;
                exact = true;
                return true;
            },
            20000);
        EXPECT_TRUE(settled && exact) << "turn " << turn << ": the exact picture never came";
    }
}

}  // namespace
}  // namespace easel
