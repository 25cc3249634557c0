/*
 * Wraps a cairo region so that it behaves as a value. Each PixelRegion owns one cairo_region_t,
 * which is copied on copy, handed over on move and destroyed with the object. pixelsOf makes
 * device rectangles whole and clamps them, and the set operations, queries and clip call cairo's
 * region functions directly.
 */
#include "QuartzCore/PixelRegion.h"

#include <cairo.h>

#include <climits>
#include <utility>

namespace mac {

namespace {
// Device rectangles beyond this are cut to it: cairo's regions hold 32-bit coordinates.
constexpr double kLimit = 1 << 24;

// Rounds outward, then clamps each edge to ±kLimit before taking width and height as differences.
// For example, a rectangle from x = -1e30 to x = 10 becomes x = -16777216 with width 16777226.
cairo_rectangle_int_t pixelsOf(const CGRect& rect) {
    CGRect r = CGRectIntegral(CGRectStandardize(rect));
    double x0 = std::clamp(r.minX(), -kLimit, kLimit), y0 = std::clamp(r.minY(), -kLimit, kLimit);
    double x1 = std::clamp(r.maxX(), -kLimit, kLimit), y1 = std::clamp(r.maxY(), -kLimit, kLimit);
    return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
}

// Checked before pixelsOf, so no null or infinite edge is ever cast to int.
bool usable(const CGRect& rect) { return !CGRectIsNull(rect) && CGRectIsFinite(rect) && !rect.isEmpty(); }
}  // namespace

PixelRegion::PixelRegion() : region_(cairo_region_create()) {}

PixelRegion::PixelRegion(const CGRect& rect) : region_(nullptr) {
    if (!usable(rect)) {
        region_ = cairo_region_create();
        return;
    }
    cairo_rectangle_int_t r = pixelsOf(rect);
    region_ = cairo_region_create_rectangle(&r);
}

PixelRegion::PixelRegion(const PixelRegion& other) : region_(cairo_region_copy(other.region_)) {}

// Gives the moved-from object a fresh empty region, so its destructor and any later use still have
// a region to work on.
PixelRegion::PixelRegion(PixelRegion&& other) noexcept : region_(std::exchange(other.region_, cairo_region_create())) {}

// Takes its argument by value and swaps, so one operator serves both copy and move; the old region
// is destroyed along with the parameter.
PixelRegion& PixelRegion::operator=(PixelRegion other) noexcept {
    std::swap(region_, other.region_);
    return *this;
}

PixelRegion::~PixelRegion() { cairo_region_destroy(region_); }

bool PixelRegion::isEmpty() const { return cairo_region_is_empty(region_); }

void PixelRegion::add(const PixelRegion& other) { cairo_region_union(region_, other.region_); }

void PixelRegion::intersect(const PixelRegion& other) { cairo_region_intersect(region_, other.region_); }

void PixelRegion::subtract(const PixelRegion& other) { cairo_region_subtract(region_, other.region_); }

void PixelRegion::translate(int dx, int dy) { cairo_region_translate(region_, dx, dy); }

bool PixelRegion::overlaps(const CGRect& rect) const {
    if (!usable(rect)) return false;
    cairo_rectangle_int_t r = pixelsOf(rect);
    return cairo_region_contains_rectangle(region_, &r) != CAIRO_REGION_OVERLAP_OUT;
}

// Removes this region from a copy of other and checks whether anything is left outside. An empty
// other is therefore always contained.
bool PixelRegion::contains(const PixelRegion& other) const {
    PixelRegion rest = other;
    rest.subtract(*this);
    return rest.isEmpty();
}

CGRect PixelRegion::bounds() const {
    if (isEmpty()) return CGRectNull;
    cairo_rectangle_int_t r;
    cairo_region_get_extents(region_, &r);
    return CGRect::make(r.x, r.y, r.width, r.height);
}

std::vector<CGRect> PixelRegion::rects() const {
    std::vector<CGRect> out;
    int n = cairo_region_num_rectangles(region_);
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(region_, i, &r);
        out.push_back(CGRect::make(r.x, r.y, r.width, r.height));
    }
    return out;
}

// Sums in 64 bits, because a single 65536 by 65536 rectangle already overflows a 32-bit int.
std::int64_t PixelRegion::area() const {
    std::int64_t total = 0;
    int n = cairo_region_num_rectangles(region_);
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(region_, i, &r);
        total += static_cast<std::int64_t>(r.width) * r.height;
    }
    return total;
}

void PixelRegion::clip(cairo_t* cr) const {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    cairo_identity_matrix(cr);
    // Clears any path cairo holds, so only the region's rectangles form the clip. They are laid
    // down under the identity matrix, in device pixels, and the caller's matrix is restored
    // afterwards.
    cairo_new_path(cr);
    int n = cairo_region_num_rectangles(region_);
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(region_, i, &r);
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    }
    cairo_clip(cr);  // an empty path clips everything away
    cairo_set_matrix(cr, &m);
}

bool PixelRegion::operator==(const PixelRegion& other) const { return cairo_region_equal(region_, other.region_); }

}  // namespace mac
