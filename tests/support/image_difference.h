#pragma once

// How far apart two pictures are, pixel by pixel: for tests that hold a picture drawn one way
// to the same picture drawn another (in runs, on threads, from kept outlines).

#include <QImage>
#include <QRgb>

#include <algorithm>
#include <cstdlib>

namespace tessaly::test {

struct ImageDifference {
    int largest = 0;  // of any channel at any pixel
    int pixels = 0;   // that differ by more than the slack in some channel; -1: sizes differ
};

inline ImageDifference imageDifference(const QImage& a, const QImage& b, int slack) {
    ImageDifference d;
    if (a.size() != b.size()) {
        d.pixels = -1;
        return d;
    }
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int most =
                std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            d.largest = std::max(d.largest, most);
            if (most > slack)
                ++d.pixels;
        }
    }
    return d;
}

}  // namespace tessaly::test
