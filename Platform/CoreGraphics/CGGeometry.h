#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

#include "Sim/Geometry.h"

namespace mac {

// The coordinate rule. Screens and NSWindow frames are in AppKit's global space: origin at the bottom
// left of the primary screen, y up. The window server's data (the machine's window frames,
// window-list bounds, Accessibility positions, event and pointer locations) has its origin at the top
// left of the primary screen, y down. CGFlip converts between the two; every field says which it uses.

inline constexpr CGRect CGRectZero{};

// From either space to the other (the flip about the primary screen is its own inverse).
CGPoint CGFlip(const CGPoint& point);
CGRect CGFlip(const CGRect& rect);

// The null rectangle (CGRectNull): "no rectangle", as opposed to an empty one at some place.
inline constexpr CGRect CGRectNull{{std::numeric_limits<CGFloat>::infinity(), std::numeric_limits<CGFloat>::infinity()}, {0, 0}};
inline bool CGRectIsNull(const CGRect& r) { return std::isinf(r.origin.x) || std::isinf(r.origin.y); }
inline bool CGFloatIsFinite(CGFloat v) { return std::isfinite(v); }
inline bool CGPointIsFinite(const CGPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }
inline bool CGSizeIsFinite(const CGSize& s) { return std::isfinite(s.width) && std::isfinite(s.height); }
inline bool CGRectIsFinite(const CGRect& r) { return CGPointIsFinite(r.origin) && CGSizeIsFinite(r.size); }
// The same rectangle with a non-negative width and height.
inline CGRect CGRectStandardize(const CGRect& r) { return CGRect::make(r.minX(), r.minY(), r.width(), r.height()); }
inline CGRect CGRectInset(const CGRect& r, CGFloat dx, CGFloat dy) {
    CGRect s = CGRectStandardize(r);
    if (s.size.width < 2 * dx || s.size.height < 2 * dy) return CGRectNull;
    return CGRect::make(s.origin.x + dx, s.origin.y + dy, s.size.width - 2 * dx, s.size.height - 2 * dy);
}
inline CGRect CGRectUnion(const CGRect& a, const CGRect& b) {
    if (CGRectIsNull(a)) return b;
    if (CGRectIsNull(b)) return a;
    CGFloat x = std::min(a.minX(), b.minX()), y = std::min(a.minY(), b.minY());
    return CGRect::make(x, y, std::max(a.maxX(), b.maxX()) - x, std::max(a.maxY(), b.maxY()) - y);
}
// The smallest rectangle with integral corners that holds r.
inline CGRect CGRectIntegral(const CGRect& r) {
    if (CGRectIsNull(r)) return r;
    CGFloat x = std::floor(r.minX()), y = std::floor(r.minY());
    return CGRect::make(x, y, std::ceil(r.maxX()) - x, std::ceil(r.maxY()) - y);
}

}  // namespace mac
