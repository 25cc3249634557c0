#include "AppKit/NSGeometry.h"

namespace mac {

namespace {
CGFloat at(const Value& value, std::size_t index) {
    const Array* items = value.array();
    if (!items || index >= items->size()) return 0;
    return (*items)[index].doubleValue();
}
}  // namespace

Value NSValueWithPoint(CGPoint p) { return Value(Array{p.x, p.y}); }
Value NSValueWithSize(CGSize s) { return Value(Array{s.width, s.height}); }
Value NSValueWithRect(const CGRect& r) { return Value(Array{r.origin.x, r.origin.y, r.size.width, r.size.height}); }
CGPoint NSPointFromValue(const Value& v) { return {at(v, 0), at(v, 1)}; }
CGSize NSSizeFromValue(const Value& v) { return {at(v, 0), at(v, 1)}; }
CGRect NSRectFromValue(const Value& v) { return CGRect::make(at(v, 0), at(v, 1), at(v, 2), at(v, 3)); }

bool NSMouseInRect(CGPoint p, const CGRect& r, bool flipped) {
    if (!(r.size.width > 0) || !(r.size.height > 0) || !CGPointIsFinite(p)) return false;
    if (p.x < r.origin.x || p.x >= r.origin.x + r.size.width) return false;
    if (flipped) return p.y >= r.origin.y && p.y < r.origin.y + r.size.height;
    return p.y > r.origin.y && p.y <= r.origin.y + r.size.height;
}

}  // namespace mac
