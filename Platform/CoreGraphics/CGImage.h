#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CoreGraphics/CGColor.h"
#include "CoreGraphics/CGGeometry.h"
#include "Sim/Bitmap.h"
#include "Sim/Picture.h"

typedef struct _cairo_surface cairo_surface_t;

namespace mac {

class CGImage;
using CGImageRef = std::shared_ptr<CGImage>;

// An immutable image: a window onto a picture, which either holds pixels drawn already or is drawn
// when asked (a window's contents, an image file read lazily). Cropping makes another window onto the
// same picture, so neither a crop nor handing an image to another thread copies anything. An image
// is drawn at the size it lands on: a described one is drawn only at that size, and pixels shrunk to
// half or less are resampled once (renditions), so a large picture shown small never costs its
// whole size.
class CGImage : public std::enable_shared_from_this<CGImage> {
public:
    // Empty for an empty bitmap or picture.
    static CGImageRef make(sim::BitmapRef bitmap);
    static CGImageRef make(sim::PictureRef picture);
    // A PNG file (a host path) or PNG bytes, read as sim::PNGImage reads them; empty when refused.
    static CGImageRef makeFromPNGFile(const std::string& hostPath);
    static CGImageRef makeFromPNGData(const std::vector<std::uint8_t>& png);
    ~CGImage();

    int width() const { return width_; }
    int height() const { return height_; }
    const sim::PictureRef& picture() const { return picture_; }
    bool sharesPixelsWith(const CGImage& other) const { return picture_ == other.picture_; }
    // Whether it is made over pixels drawn already (else it is drawn when it is drawn).
    bool holdsPixels() const { return holdsPixels_; }
    // The pixels: those the image is a window onto (a crop's are the whole it crops), or, for a
    // described image, its pixels drawn at its size on first use and kept with it. Empty when they
    // cannot be had (over the bitmap limit, a file that no longer reads).
    sim::BitmapRef bitmap() const;

    // The part inside rect (pixels, origin top left), made integral and limited to the image;
    // empty when nothing of the image is left (CGImageCreateWithImageInRect).
    CGImageRef cropping(const CGRect& rect) const;
    // The image drawn at w × h pixels, holding its pixels: this image when it holds pixels of that
    // size; else drawn from the picture (a described one draws only that, pixels are resampled), the
    // last two sizes asked for kept with the image. Empty when nothing can be had. Any thread.
    CGImageRef rendition(int w, int h) const;
    // The premultiplied word and the plain channels of one pixel (origin top left).
    std::uint32_t pixelWord(int x, int y) const;
    RGBA8 pixel(int x, int y) const { return RGBA8::fromPremultiplied(pixelWord(x, y)); }

    bool writePNGFile(const std::string& hostPath) const;
    std::vector<std::uint8_t> pngData() const;

    // A cairo surface over the pixels, for drawing the image; owned by the image. Null when the
    // pixels cannot be had.
    cairo_surface_t* cairoSurface() const;

private:
    CGImage(sim::PictureRef picture, int x, int y, int w, int h);
    void makePixels() const;

    sim::PictureRef picture_;
    int x_, y_, width_, height_;
    bool holdsPixels_;
    mutable std::once_flag pixelsOnce_;
    mutable sim::BitmapRef pixels_;
    mutable int pixelsX_ = 0, pixelsY_ = 0;  // where the image starts in pixels_
    mutable std::once_flag surfaceOnce_;
    mutable cairo_surface_t* surface_ = nullptr;
    mutable std::mutex renditionsMutex_;
    mutable std::vector<CGImageRef> renditions_;  // the most recent first
};

inline CGImageRef CGImageCreateWithImageInRect(const CGImageRef& image, const CGRect& rect) {
    return image ? image->cropping(rect) : nullptr;
}

}  // namespace mac
