#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CoreGraphics/CGColor.h"
#include "CoreGraphics/CGGeometry.h"
#include "Sim/Bitmap.h"

typedef struct _cairo_surface cairo_surface_t;

namespace mac {

class CGImage;
using CGImageRef = std::shared_ptr<CGImage>;

// An immutable image: a window onto a shared bitmap. Cropping makes another window onto the same
// pixels, so neither a crop nor handing an image to another thread copies anything.
class CGImage {
public:
    // Empty for an empty bitmap.
    static CGImageRef make(sim::BitmapRef bitmap);
    // A PNG file (a host path) or PNG bytes; empty when unreadable or damaged.
    static CGImageRef makeFromPNGFile(const std::string& hostPath);
    static CGImageRef makeFromPNGData(const std::vector<std::uint8_t>& png);
    ~CGImage();

    int width() const { return width_; }
    int height() const { return height_; }
    int bytesPerRow() const { return bitmap_->bytesPerRow; }
    const sim::BitmapRef& bitmap() const { return bitmap_; }
    bool sharesPixelsWith(const CGImage& other) const { return bitmap_ == other.bitmap_; }

    // The part inside rect (pixels, origin top left), made integral and limited to the image;
    // empty when nothing of the image is left (CGImageCreateWithImageInRect).
    CGImageRef cropping(const CGRect& rect) const;
    // The premultiplied word and the plain channels of one pixel (origin top left).
    std::uint32_t pixelWord(int x, int y) const;
    RGBA8 pixel(int x, int y) const { return RGBA8::fromPremultiplied(pixelWord(x, y)); }

    bool writePNGFile(const std::string& hostPath) const;
    std::vector<std::uint8_t> pngData() const;

    // A cairo surface over the pixels, for drawing the image; owned by the image.
    cairo_surface_t* cairoSurface() const;

private:
    CGImage(sim::BitmapRef bitmap, int x, int y, int w, int h) : bitmap_(std::move(bitmap)), x_(x), y_(y), width_(w), height_(h) {}
    sim::BitmapRef bitmap_;
    int x_, y_, width_, height_;
    mutable std::once_flag surfaceOnce_;
    mutable cairo_surface_t* surface_ = nullptr;
};

inline CGImageRef CGImageCreateWithImageInRect(const CGImageRef& image, const CGRect& rect) {
    return image ? image->cropping(rect) : nullptr;
}

}  // namespace mac
