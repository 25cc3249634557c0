#pragma once

#include <cstdint>
#include <vector>

#include "CoreGraphics/CGGeometry.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_region cairo_region_t;

namespace mac {

// A set of whole pixels of a drawing's device (origin at the top left, y down), kept as disjoint
// rectangles: what a frame redraws, and where a shape covers its pixels. A value.
class PixelRegion {
public:
    PixelRegion();
    // The pixels a rectangle of device space touches (rounded outward); none for a null or empty one.
    explicit PixelRegion(const CGRect& rect);
    PixelRegion(const PixelRegion& other);
    PixelRegion(PixelRegion&& other) noexcept;
    PixelRegion& operator=(PixelRegion other) noexcept;
    ~PixelRegion();

    bool isEmpty() const;
    void add(const PixelRegion& other);
    void intersect(const PixelRegion& other);
    void subtract(const PixelRegion& other);
    void translate(int dx, int dy);
    // Whether any pixel of the rectangle (device space, rounded outward) is in the region.
    bool overlaps(const CGRect& rect) const;
    bool contains(const PixelRegion& other) const;
    // The smallest rectangle holding the region; null when empty.
    CGRect bounds() const;
    std::vector<CGRect> rects() const;
    std::int64_t area() const;
    // Limits what cairo draws next to the region, within the clip it has.
    void clip(cairo_t* cr) const;
    bool operator==(const PixelRegion& other) const;

private:
    cairo_region_t* region_;
};

}  // namespace mac
