#include "Sim/Bitmap.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace mac::sim {

namespace {
cairo_status_t appendChunk(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// A surface over the rectangle, read only; null when the rectangle leaves the bitmap.
cairo_surface_t* viewOf(const Bitmap& bitmap, int x, int y, int w, int h) {
    if (bitmap.isEmpty() || x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > bitmap.width || y + h > bitmap.height) return nullptr;
    auto* start = const_cast<std::uint8_t*>(bitmap.bytes.data()) + static_cast<std::size_t>(y) * bitmap.bytesPerRow + x * 4;
    return cairo_image_surface_create_for_data(start, CAIRO_FORMAT_ARGB32, w, h, bitmap.bytesPerRow);
}
}  // namespace

int PixelsFor(double points) {
    constexpr double kMaxSide = 1 << 15;
    return std::isfinite(points) && points > 0 ? static_cast<int>(std::ceil(std::min(points, kMaxSide))) : 0;
}

std::shared_ptr<Bitmap> Bitmap::make(int width, int height) {
    auto bitmap = std::make_shared<Bitmap>();
    if (!fits(width, height)) return bitmap;
    try {
        bitmap->bytes.assign(static_cast<std::size_t>(width) * 4 * height, 0);
    } catch (const std::bad_alloc&) {
        return bitmap;  // no picture, on whatever thread asked
    }
    bitmap->width = width;
    bitmap->height = height;
    bitmap->bytesPerRow = width * 4;
    return bitmap;
}

bool Bitmap::writePNGFile(const std::string& hostPath, int x, int y, int w, int h) const {
    cairo_surface_t* view = viewOf(*this, x, y, w, h);
    if (!view) return false;
    bool ok = cairo_surface_write_to_png(view, hostPath.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(view);
    return ok;
}

std::vector<std::uint8_t> Bitmap::pngData(int x, int y, int w, int h) const {
    std::vector<std::uint8_t> out;
    cairo_surface_t* view = viewOf(*this, x, y, w, h);
    if (!view) return out;
    if (cairo_surface_write_to_png_stream(view, appendChunk, &out) != CAIRO_STATUS_SUCCESS) out.clear();
    cairo_surface_destroy(view);
    return out;
}

std::uint32_t Bitmap::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    std::uint32_t word;
    std::memcpy(&word, bytes.data() + static_cast<std::size_t>(y) * bytesPerRow + static_cast<std::size_t>(x) * 4, 4);
    return word;
}

}  // namespace mac::sim
