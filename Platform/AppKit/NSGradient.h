#pragma once

#include <memory>
#include <vector>

#include "AppKit/NSBezierPath.h"
#include "AppKit/NSColor.h"
#include "CoreGraphics/CGGradient.h"
#include "ObjC/NSObject.h"

namespace mac {

enum NSGradientDrawingOptions : unsigned {
    NSGradientDrawsBeforeStartingLocation = 1,
    NSGradientDrawsAfterEndingLocation = 2,
};

// Colours at locations, drawn into the current graphics context; dynamic colours resolve when drawn.
class NSGradient : public NSObject {
    MAC_OBJECT(NSGradient)
public:
    static std::shared_ptr<NSGradient> make(const NSColorRef& starting, const NSColorRef& ending);
    // Empty when there are no colours or the counts differ (locations may be left out).
    static std::shared_ptr<NSGradient> make(const std::vector<NSColorRef>& colors, const std::vector<CGFloat>& locations = {});

    int numberOfColorStops() const { return static_cast<int>(colors_.size()); }
    void drawFromPoint(CGPoint start, CGPoint end, unsigned options) const;
    // Fills rect along the angle in degrees (0: left to right, 90: bottom to top in y-up space).
    void drawInRect(const CGRect& rect, CGFloat angle) const;
    void drawInBezierPath(const NSBezierPath& path, CGFloat angle) const;
    // Radially from a centre placed relative to the path's box ((0, 0) its middle, (1, 1) its
    // top right in a y-up space) out to the farthest corner of the box.
    void drawInBezierPathRelativeCenterPosition(const NSBezierPath& path, CGPoint relativeCenterPosition) const;

private:
    NSGradient() = default;
    CGGradient resolved() const;
    std::vector<NSColorRef> colors_;
    std::vector<CGFloat> locations_;
};

}  // namespace mac
