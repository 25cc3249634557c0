#pragma once

#include "CoreGraphics/CGGeometry.h"
#include "ObjC/NSObject.h"

namespace mac {

struct NSEdgeInsets {
    CGFloat top = 0, left = 0, bottom = 0, right = 0;
    bool operator==(const NSEdgeInsets&) const = default;
};
inline constexpr NSEdgeInsets NSEdgeInsetsZero{};
inline NSEdgeInsets NSEdgeInsetsMake(CGFloat top, CGFloat left, CGFloat bottom, CGFloat right) { return {top, left, bottom, right}; }

enum NSAutoresizingMaskOptions : unsigned {
    NSViewNotSizable = 0,
    NSViewMinXMargin = 1,
    NSViewWidthSizable = 2,
    NSViewMaxXMargin = 4,
    NSViewMinYMargin = 8,
    NSViewHeightSizable = 16,
    NSViewMaxYMargin = 32,
};

// Geometry as an argument or result of a method-table call (NSValue's point, size and rect forms).
Value NSValueWithPoint(CGPoint point);
Value NSValueWithSize(CGSize size);
Value NSValueWithRect(const CGRect& rect);
CGPoint NSPointFromValue(const Value& value);
CGSize NSSizeFromValue(const Value& value);
CGRect NSRectFromValue(const Value& value);

// AppKit's mouse-in-rect test: the edge at the smaller y belongs to the rect in a flipped space,
// the one at the larger y in an unflipped one. Rectangles of negative or zero size hold no point.
bool NSMouseInRect(CGPoint point, const CGRect& rect, bool flipped);

}  // namespace mac
