#pragma once

// Canvas-size pictures handed on from one exact picture to the next. The first clear of a
// fresh picture faults in every page of it, which on a virtual machine costs more than
// drawing a large label into it; a picture used before clears at the speed of memory.

#include <QImage>
#include <QSize>

#include <cstddef>
#include <mutex>
#include <vector>

namespace easel {

// Any thread may take and give.
class LayerPool {
public:
    explicit LayerPool(size_t keep) : keep_(keep) {}

    // A picture of `size` (premultiplied ARGB), its pixels as last left: the taker clears it.
    QImage take(const QSize& size);
    // Keeps `image` for a later take; a null picture, or one beyond the number kept, goes.
    // Pictures of another size than `image`'s are let go: the canvas has a new size.
    void give(QImage image);

private:
    std::mutex mutex_;
    std::vector<QImage> spare_;
    size_t keep_;
};

}  // namespace easel
