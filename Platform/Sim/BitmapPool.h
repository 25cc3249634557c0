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
    // The pool every window draws its frames into: a window that closes leaves its bitmap to the
    // next window of that size (the switcher's panels come and go with every switch), so frames
    // allocate and fault in no fresh memory.
    static BitmapPool& frames();
    // A transparent bitmap of the size, reused when one is free; empty for an empty size.
    std::shared_ptr<Bitmap> take(int width, int height);
    // A bitmap of the size to draw over, holding whatever it held: the first of `preferred` that is
    // free (its drawer knows what it shows), else any free one, else a new transparent one.
    std::shared_ptr<Bitmap> takeAsIs(int width, int height, const std::vector<const Bitmap*>& preferred);
    // Lets go of every bitmap kept for reuse (those still in use stay with their holders).
    void clear();

private:
    std::shared_ptr<Bitmap> takeLocked(int width, int height, const std::vector<const Bitmap*>& preferred, bool clear);
    std::mutex mutex_;
    std::size_t capacity_;
    std::vector<std::shared_ptr<Bitmap>> bitmaps_;
};

}  // namespace mac::sim
