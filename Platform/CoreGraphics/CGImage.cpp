#include "CoreGraphics/CGImage.h"

#include <cairo.h>

#include <cmath>

namespace mac {

CGImageRef CGImage::make(sim::BitmapRef bitmap) {
    if (!bitmap || bitmap->isEmpty()) return nullptr;
    int w = bitmap->width, h = bitmap->height;
    return CGImageRef(new CGImage(std::move(bitmap), 0, 0, w, h));
}

CGImageRef CGImage::makeFromPNGFile(const std::string& hostPath) { return make(sim::Bitmap::fromPNGFile(hostPath)); }

CGImageRef CGImage::makeFromPNGData(const std::vector<std::uint8_t>& png) { return make(sim::Bitmap::fromPNGData(png.data(), png.size())); }

CGImage::~CGImage() {
    if (surface_) cairo_surface_destroy(surface_);
}

CGImageRef CGImage::cropping(const CGRect& rect) const {
    if (!CGRectIsFinite(rect) || CGRectIsNull(rect)) return nullptr;
    CGRect r = CGRectIntegral(CGRectStandardize(rect)).intersection(CGRect::make(0, 0, width_, height_));
    if (r.isEmpty()) return nullptr;
    return CGImageRef(new CGImage(bitmap_, x_ + static_cast<int>(r.origin.x), y_ + static_cast<int>(r.origin.y),
                                  static_cast<int>(r.size.width), static_cast<int>(r.size.height)));
}

std::uint32_t CGImage::pixelWord(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return bitmap_->pixel(x_ + x, y_ + y);
}

bool CGImage::writePNGFile(const std::string& hostPath) const { return bitmap_->writePNGFile(hostPath, x_, y_, width_, height_); }

std::vector<std::uint8_t> CGImage::pngData() const { return bitmap_->pngData(x_, y_, width_, height_); }

cairo_surface_t* CGImage::cairoSurface() const {
    std::call_once(surfaceOnce_, [this] {
        // Cairo only reads a source surface; the bitmap stays immutable.
        auto* start = const_cast<std::uint8_t*>(bitmap_->bytes.data()) + static_cast<std::size_t>(y_) * bitmap_->bytesPerRow + x_ * 4;
        surface_ = cairo_image_surface_create_for_data(start, CAIRO_FORMAT_ARGB32, width_, height_, bitmap_->bytesPerRow);
    });
    return surface_;
}

}  // namespace mac
