#pragma once

#include <memory>

#include "Sim/Bitmap.h"
#include "Sim/Geometry.h"

namespace mac::sim {

// Pixels made when they are asked for, at the size they are asked for: what a window shows, an image
// file, or pixels drawn already. A picture keeps its description (and the pixels of a drawn one),
// never pixels drawn from it, so it costs only what is drawn from it, where it is drawn. Immutable;
// safe from any thread.
class Picture {
public:
    virtual ~Picture() = default;

    // Over pixels drawn already; empty for an empty bitmap.
    static std::shared_ptr<const Picture> ofPixels(BitmapRef bitmap);

    // The picture's own size in pixels.
    int width() const { return width_; }
    int height() const { return height_; }
    // `part` (in the picture's own pixels, clipped to it) drawn at w × h pixels. Empty when nothing
    // can be had: an empty part or size, a size over the bitmap limit, a file that no longer reads.
    BitmapRef render(const CGRect& part, int w, int h) const;
    // The whole picture at its own size: the pixels it holds, else drawn now.
    BitmapRef bitmap() const;
    // The pixels it holds when it is made of drawn pixels; empty for a described picture.
    virtual BitmapRef pixels() const { return nullptr; }

protected:
    Picture(int width, int height) : width_(width), height_(height) {}
    // Draws `part` (inside the picture, not empty) at w × h pixels (both positive, within the limit).
    virtual BitmapRef draw(const CGRect& part, int w, int h) const = 0;

private:
    int width_, height_;
};

using PictureRef = std::shared_ptr<const Picture>;

// `part` of a bitmap (in its pixels) resampled bilinearly to w × h pixels (files shrink better as they
// are decoded: PNGImage averages every pixel); the bitmap itself when the part is all of it at its own size. Empty when the part
// leaves nothing of the bitmap or the size is empty or over the limit.
BitmapRef Resample(const BitmapRef& bitmap, const CGRect& part, int w, int h);

}  // namespace mac::sim
