#include "Sim/BitmapPool.h"

#include <algorithm>

namespace mac::sim {

BitmapPool& BitmapPool::frames() {
    static BitmapPool* pool = new BitmapPool(8);  // lives as long as the process, like the screen
    return *pool;
}

std::shared_ptr<Bitmap> BitmapPool::take(int width, int height) {
    std::lock_guard lock(mutex_);
    for (const auto& b : bitmaps_) {
        if (b.use_count() == 1 && b->width == width && b->height == height) {
            std::fill(b->bytes.begin(), b->bytes.end(), 0);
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
