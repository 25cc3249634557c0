#include "Sim/BitmapPool.h"

#include <algorithm>

namespace mac::sim {

BitmapPool& BitmapPool::frames() {
    static BitmapPool* pool = new BitmapPool(8);  // lives as long as the process, like the screen
    return *pool;
}

std::shared_ptr<Bitmap> BitmapPool::take(int width, int height) {
    std::lock_guard lock(mutex_);
    return takeLocked(width, height, {}, true);
}

std::shared_ptr<Bitmap> BitmapPool::takeAsIs(int width, int height, const std::vector<const Bitmap*>& preferred) {
    std::lock_guard lock(mutex_);
    return takeLocked(width, height, preferred, false);
}

std::shared_ptr<Bitmap> BitmapPool::takeLocked(int width, int height, const std::vector<const Bitmap*>& preferred, bool clear) {
    auto isFree = [&](const std::shared_ptr<Bitmap>& b) { return b.use_count() == 1 && b->width == width && b->height == height; };
    for (const Bitmap* wanted : preferred)
        for (const auto& b : bitmaps_)
            if (b.get() == wanted && isFree(b)) return b;
    for (const auto& b : bitmaps_) {
        if (isFree(b)) {
            if (clear) std::fill(b->bytes.begin(), b->bytes.end(), 0);
            return b;
        }
    }
    auto made = Bitmap::make(width, height);
    if (made->isEmpty()) return made;
    // Room for the new one: free bitmaps of other sizes go first.
    if (bitmaps_.size() >= capacity_) std::erase_if(bitmaps_, [](const auto& b) { return b.use_count() == 1; });
    if (bitmaps_.size() < capacity_) bitmaps_.push_back(made);
    return made;
}

void BitmapPool::clear() {
    std::lock_guard lock(mutex_);
    bitmaps_.clear();
}

}  // namespace mac::sim
