/*
 * Supplies Picture's shared entry points. render clips the requested part to the picture and
 * checks the output size before calling a subclass's draw. bitmap returns held pixels or else
 * renders the whole picture. ofPixels wraps an existing bitmap. Resample scales part of a bitmap
 * through cairo, painting straight into a new bitmap's bytes; PixelPicture's draw goes through it.
 */
#include "Sim/Picture.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace mac::sim {

namespace {
// The part of a rectangle inside w × h; empty when none is.
CGRect inside(const CGRect& part, int w, int h) {
    if (!part.isFinite()) return {};
    double x0 = std::max(part.minX(), 0.0), y0 = std::max(part.minY(), 0.0);
    double x1 = std::min(part.maxX(), static_cast<double>(w)), y1 = std::min(part.maxY(), static_cast<double>(h));
    // For example, part (-5, -5, 3, 3) in a 10 × 10 picture clamps to x0 = 0 and x1 = -2, so the
    // result is empty.
    if (!(x1 > x0) || !(y1 > y0)) return {};
    return CGRect::make(x0, y0, x1 - x0, y1 - y0);
}

class PixelPicture final : public Picture {
public:
    explicit PixelPicture(BitmapRef bitmap) : Picture(bitmap->width, bitmap->height), bitmap_(std::move(bitmap)) {}
    BitmapRef pixels() const override { return bitmap_; }

protected:
    BitmapRef draw(const CGRect& part, int w, int h) const override { return Resample(bitmap_, part, w, h); }

private:
    BitmapRef bitmap_;
};
}  // namespace

std::shared_ptr<const Picture> Picture::ofPixels(BitmapRef bitmap) {
    if (!bitmap || bitmap->isEmpty()) return nullptr;
    return std::make_shared<PixelPicture>(std::move(bitmap));
}

BitmapRef Picture::render(const CGRect& part, int w, int h) const {
    if (!Bitmap::fits(w, h)) return nullptr;
    CGRect clipped = inside(part, width_, height_);
    // inside returns the empty rectangle when nothing overlaps, so draw only ever receives a
    // non-empty part within the picture.
    if (clipped.size.width <= 0) return nullptr;
    return draw(clipped, w, h);
}

BitmapRef Picture::bitmap() const {
    if (auto held = pixels()) return held;
    return render(CGRect::make(0, 0, width_, height_), width_, height_);
}

BitmapRef Resample(const BitmapRef& bitmap, const CGRect& part, int w, int h) {
    if (!bitmap || bitmap->isEmpty() || !Bitmap::fits(w, h)) return nullptr;
    CGRect r = inside(part, bitmap->width, bitmap->height);
    if (r.size.width <= 0) return nullptr;
    // When the part is the whole bitmap at its own size, the same shared bitmap comes back with no
    // pixels copied.
    if (r.origin.x == 0 && r.origin.y == 0 && r.size.width == bitmap->width && r.size.height == bitmap->height && w == bitmap->width &&
        h == bitmap->height)
        return bitmap;
    auto out = Bitmap::make(w, h);
    if (out->isEmpty()) return nullptr;
    // Both surfaces wrap existing bytes rather than allocating; cairo's API takes non-const data,
    // but the source is only painted from.
    cairo_surface_t* source = cairo_image_surface_create_for_data(const_cast<std::uint8_t*>(bitmap->bytes.data()), CAIRO_FORMAT_ARGB32,
                                                                  bitmap->width, bitmap->height, bitmap->bytesPerRow);
    cairo_surface_t* target = cairo_image_surface_create_for_data(out->bytes.data(), CAIRO_FORMAT_ARGB32, w, h, out->bytesPerRow);
    cairo_t* cr = cairo_create(target);
    // Scaling and then translating maps the part onto w × h: part (10, 0, 20, 20) at 40 × 40
    // scales by 2, so source x 10 lands at 0 and x 30 at 40.
    cairo_scale(cr, w / r.size.width, h / r.size.height);
    cairo_translate(cr, -r.origin.x, -r.origin.y);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    // PAD repeats the edge pixels, so bilinear samples at the part's border do not fade toward
    // transparent.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    // SOURCE replaces the new bitmap's pixels instead of blending over them.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_finish(target);
    cairo_surface_destroy(target);
    cairo_surface_destroy(source);
    return ok ? BitmapRef(out) : nullptr;
}

}  // namespace mac::sim
