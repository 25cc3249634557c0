#pragma once

#include <vector>

#include "CoreGraphics/CGColor.h"

namespace mac {

enum CGGradientDrawingOptions : unsigned {
    kCGGradientDrawsBeforeStartLocation = 1,
    kCGGradientDrawsAfterEndLocation = 2,
};

// Colour stops at locations in 0...1. Stops are kept in location order; missing locations spread
// the colours evenly, as Core Graphics does.
class CGGradient {
public:
    struct Stop {
        CGColor color;
        CGFloat location;
    };
    // Empty stops when there are no colours or the counts differ.
    static CGGradient make(const std::vector<CGColor>& colors, const std::vector<CGFloat>& locations = {});
    const std::vector<Stop>& stops() const { return stops_; }

private:
    std::vector<Stop> stops_;
};

}  // namespace mac
