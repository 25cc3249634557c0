#pragma once

#include <algorithm>
#include <cmath>

namespace mac {

// The plain geometry values that the machine and every framework share. The rest of the code takes
// them from CoreGraphics/CGGeometry.h, which also states which coordinate space a value is in.
using CGFloat = double;

struct CGPoint {
    CGFloat x = 0, y = 0;
    bool operator==(const CGPoint& o) const { return x == o.x && y == o.y; }
};

struct CGSize {
    CGFloat width = 0, height = 0;
    bool operator==(const CGSize& o) const { return width == o.width && height == o.height; }
};

struct CGRect {
    CGPoint origin;
    CGSize size;

    static CGRect make(CGFloat x, CGFloat y, CGFloat w, CGFloat h) { return CGRect{{x, y}, {w, h}}; }
    CGFloat minX() const { return std::min(origin.x, origin.x + size.width); }
    CGFloat maxX() const { return std::max(origin.x, origin.x + size.width); }
    CGFloat minY() const { return std::min(origin.y, origin.y + size.height); }
    CGFloat maxY() const { return std::max(origin.y, origin.y + size.height); }
    CGFloat midX() const { return origin.x + size.width / 2; }
    CGFloat midY() const { return origin.y + size.height / 2; }
    CGFloat width() const { return std::fabs(size.width); }
    CGFloat height() const { return std::fabs(size.height); }
    bool isEmpty() const { return size.width == 0 || size.height == 0; }
    bool isFinite() const { return std::isfinite(origin.x) && std::isfinite(origin.y) && std::isfinite(size.width) && std::isfinite(size.height); }
    bool contains(const CGPoint& p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    bool intersects(const CGRect& o) const {
        return !isEmpty() && !o.isEmpty() && minX() < o.maxX() && o.minX() < maxX() && minY() < o.maxY() && o.minY() < maxY();
    }
    CGRect intersection(const CGRect& o) const {
        if (!intersects(o)) return CGRect{};
        CGFloat x = std::max(minX(), o.minX()), y = std::max(minY(), o.minY());
        return make(x, y, std::min(maxX(), o.maxX()) - x, std::min(maxY(), o.maxY()) - y);
    }
    bool operator==(const CGRect& o) const { return origin == o.origin && size == o.size; }
};

}  // namespace mac
