#include "CoreGraphics/CGImage.h"

#include <cairo.h>

#include <cmath>

#include "Sim/PNGImage.h"

namespace mac {

namespace {
constexpr std::size_t kRenditionsKept = 2;
}  // namespace

CGImage::CGImage(sim::PictureRef picture, int x, int y, int w, int h)
    : picture_(std::move(picture)), x_(x), y_(y), width_(w), height_(h), holdsPixels_(static_cast<bool>(picture_->pixels())) {}

CGImageRef CGImage::make(sim::BitmapRef bitmap) { return make(sim::Picture::ofPixels(std::move(bitmap))); }

CGImageRef CGImage::make(sim::PictureRef picture) {
    if (!picture || picture->width() <= 0 || picture->height() <= 0) return nullptr;
    int w = picture->width(), h = picture->height();
    return CGImageRef(new CGImage(std::move(picture), 0, 0, w, h));
}

CGImageRef CGImage::makeFromPNGFile(const std::string& hostPath) { return make(sim::PNGImage::open(hostPath)); }

CGImageRef CGImage::makeFromPNGData(const std::vector<std::uint8_t>& png) { return make(sim::PNGImage::make(png)); }

CGImage::~CGImage() {
    if (surface_) cairo_surface_destroy(surface_);
}

void CGImage::makePixels() const {
    std::call_once(pixelsOnce_, [this] {
        if (auto held = picture_->pixels()) {
            pixels_ = std::move(held);
            pixelsX_ = x_;
            pixelsY_ = y_;
        } else {
            pixels_ = picture_->render(CGRect::make(x_, y_, width_, height_), width_, height_);
        }
    });
}

sim::BitmapRef CGImage::bitmap() const {
    makePixels();
    return pixels_;
}

CGImageRef CGImage::cropping(const CGRect& rect) const {
    if (!CGRectIsFinite(rect) || CGRectIsNull(rect)) return nullptr;
    CGRect r = CGRectIntegral(CGRectStandardize(rect)).intersection(CGRect::make(0, 0, width_, height_));
    if (r.isEmpty()) return nullptr;
    return CGImageRef(new CGImage(picture_, x_ + static_cast<int>(r.origin.x), y_ + static_cast<int>(r.origin.y), static_cast<int>(r.size.width),
                                  static_cast<int>(r.size.height)));
}

CGImageRef CGImage::rendition(int w, int h) const {
    if (w <= 0 || h <= 0) return nullptr;
    if (holdsPixels_ && w == width_ && h == height_) return std::const_pointer_cast<CGImage>(shared_from_this());
    std::lock_guard lock(renditionsMutex_);
    for (auto it = renditions_.begin(); it != renditions_.end(); ++it) {
        if ((*it)->width() != w || (*it)->height() != h) continue;
        CGImageRef found = *it;
        renditions_.erase(it);
        renditions_.insert(renditions_.begin(), found);
        return found;
    }
    auto drawn = make(picture_->render(CGRect::make(x_, y_, width_, height_), w, h));
    if (!drawn) return nullptr;
    renditions_.insert(renditions_.begin(), drawn);
    if (renditions_.size() > kRenditionsKept) renditions_.pop_back();
    return drawn;
}

std::uint32_t CGImage::pixelWord(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    makePixels();
    return pixels_ ? pixels_->pixel(pixelsX_ + x, pixelsY_ + y) : 0;
}

bool CGImage::writePNGFile(const std::string& hostPath) const {
    makePixels();
    return pixels_ && pixels_->writePNGFile(hostPath, pixelsX_, pixelsY_, width_, height_);
}

std::vector<std::uint8_t> CGImage::pngData() const {
    makePixels();
    return pixels_ ? pixels_->pngData(pixelsX_, pixelsY_, width_, height_) : std::vector<std::uint8_t>();
}

cairo_surface_t* CGImage::cairoSurface() const {
    makePixels();
    std::call_once(surfaceOnce_, [this] {
        if (!pixels_) return;
        // Cairo only reads a source surface; the bitmap stays immutable.
        auto* start = const_cast<std::uint8_t*>(pixels_->bytes.data()) + static_cast<std::size_t>(pixelsY_) * pixels_->bytesPerRow + pixelsX_ * 4;
        surface_ = cairo_image_surface_create_for_data(start, CAIRO_FORMAT_ARGB32, width_, height_, pixels_->bytesPerRow);
    });
    return surface_;
}

}  // namespace mac
