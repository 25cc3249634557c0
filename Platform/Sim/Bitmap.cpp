#include "Sim/Bitmap.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mac::sim {

namespace {
// Copies a decoded surface of any of cairo's formats into a bitmap of premultiplied words.
std::shared_ptr<Bitmap> fromSurface(cairo_surface_t* surface) {
    std::shared_ptr<Bitmap> bitmap;
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
        bitmap = Bitmap::make(w, h);
        if (!bitmap->isEmpty()) {
            cairo_surface_t* target = cairo_image_surface_create_for_data(bitmap->bytes.data(), CAIRO_FORMAT_ARGB32, w, h, bitmap->bytesPerRow);
            cairo_t* cr = cairo_create(target);
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_set_source_surface(cr, surface, 0, 0);
            cairo_paint(cr);
            cairo_destroy(cr);
            cairo_surface_finish(target);
            cairo_surface_destroy(target);
        }
    } else {
        bitmap = std::make_shared<Bitmap>();
    }
    cairo_surface_destroy(surface);
    return bitmap;
}

struct ReadCursor {
    const std::uint8_t* data;
    std::size_t left;
};

cairo_status_t readChunk(void* closure, unsigned char* out, unsigned int length) {
    auto* cursor = static_cast<ReadCursor*>(closure);
    if (length > cursor->left) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, cursor->data, length);
    cursor->data += length;
    cursor->left -= length;
    return CAIRO_STATUS_SUCCESS;
}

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
    // Bounded so that a bogus size gives an empty bitmap instead of an allocation failure.
    constexpr long long kMaxPixels = 1ll << 28;
    if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > kMaxPixels) return bitmap;
    bitmap->width = width;
    bitmap->height = height;
    bitmap->bytesPerRow = width * 4;
    bitmap->bytes.assign(static_cast<std::size_t>(bitmap->bytesPerRow) * height, 0);
    return bitmap;
}

std::shared_ptr<Bitmap> Bitmap::fromPNGFile(const std::string& hostPath) {
    return fromSurface(cairo_image_surface_create_from_png(hostPath.c_str()));
}

std::shared_ptr<Bitmap> Bitmap::fromPNGData(const std::uint8_t* data, std::size_t size) {
    ReadCursor cursor{data, size};
    return fromSurface(cairo_image_surface_create_from_png_stream(readChunk, &cursor));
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
