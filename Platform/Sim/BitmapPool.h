#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "Sim/Bitmap.h"

namespace mac::sim {

// Bitmaps to draw frames into again and again: a bitmap handed out is reused once nobody holds it
// any more (every picture made from it is gone), so a steady stream of frames allocates nothing.
class BitmapPool {
public:
    explicit BitmapPool(std::size_t capacity = 4) : capacity_(capacity) {}
    // A transparent bitmap of the size, reused when one is free; empty for an empty size.
    std::shared_ptr<Bitmap> take(int width, int height);
    void clear();

private:
    std::mutex mutex_;
    std::size_t capacity_;
    std::vector<std::shared_ptr<Bitmap>> bitmaps_;
};

}  // namespace mac::sim
