// The canvas hands its layers on from one exact picture to the next instead of making fresh
// ones, whose first clear faults in every page.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <vector>

#include "layer_pool.h"

namespace easel {
namespace {

// Which pixels a picture holds: every picture made afresh has a key of its own, even where
// its memory is that of one let go.
qint64 pixelsOf(const QImage& image) {
    return image.cacheKey();
}

TEST(LayerPool, GivesBackTheSamePixelsForTheSameSize) {
    LayerPool pool(2);
    QImage first = pool.take(QSize(64, 48));
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.format(), QImage::Format_ARGB32_Premultiplied);
    const qint64 pixels = pixelsOf(first);
    pool.give(std::move(first));

    const QImage again = pool.take(QSize(64, 48));
    EXPECT_EQ(pixelsOf(again), pixels);
    // Taken, it is no longer there to take.
    EXPECT_NE(pixelsOf(pool.take(QSize(64, 48))), pixels);
}

TEST(LayerPool, ANewSizeLetsTheOldPicturesGoAndTheNumberKeptIsBounded) {
    LayerPool pool(2);
    QImage small = pool.take(QSize(32, 32));
    const qint64 smallPixels = pixelsOf(small);
    pool.give(std::move(small));
    // A picture of the canvas's new size drops the pictures of its old size.
    pool.give(QImage(40, 30, QImage::Format_ARGB32_Premultiplied));
    const QImage afterResize = pool.take(QSize(32, 32));
    EXPECT_NE(pixelsOf(afterResize), smallPixels);

    // Three given, two kept: the third take is a fresh picture.
    std::vector<qint64> given;
    for (int k = 0; k < 3; ++k) {
        QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
        given.push_back(pixelsOf(image));
        pool.give(std::move(image));
    }
    std::vector<qint64> taken;
    std::vector<QImage> hold;
    for (int k = 0; k < 3; ++k) {
        hold.push_back(pool.take(QSize(16, 16)));
        taken.push_back(pixelsOf(hold.back()));
    }
    EXPECT_EQ(std::count(given.begin(), given.end(), taken[0]) +
                  std::count(given.begin(), given.end(), taken[1]),
              2);
    EXPECT_EQ(std::count(given.begin(), given.end(), taken[2]), 0);

    // Nothing comes of a null picture or another format.
    pool.give(QImage());
    pool.give(QImage(16, 16, QImage::Format_RGB32));
    EXPECT_EQ(pool.take(QSize(16, 16)).format(), QImage::Format_ARGB32_Premultiplied);
}

}  // namespace
}  // namespace easel
