/*
 * Recycles premultiplied ARGB images under a mutex: take reuses a kept image of the asked size or
 * makes one, and give keeps images of just the latest size, up to keep_ of them.
 */
#include "layer_pool.h"

#include <algorithm>
#include <utility>

namespace easel {

QImage LayerPool::take(const QSize& size) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = spare_.begin(); it != spare_.end(); ++it) {
            if (it->size() == size) {
                QImage image = std::move(*it);
                spare_.erase(it);
                return image;
            }
        }
    }
    // Made outside the lock; a new QImage's pixels are uninitialised, so the taker must clear it.
    return QImage(size, QImage::Format_ARGB32_Premultiplied);
}

void LayerPool::give(QImage image) {
    if (image.isNull() || image.format() != QImage::Format_ARGB32_Premultiplied)
        return;
    const QSize size = image.size();
    std::lock_guard<std::mutex> lock(mutex_);
    // A give of another size drops every kept image of the old size first.
    spare_.erase(std::remove_if(spare_.begin(), spare_.end(),
                                [&](const QImage& spare) { return spare.size() != size; }),
                 spare_.end());
    if (spare_.size() < keep_)
        spare_.push_back(std::move(image));
}

}  // namespace easel
