#include "CoreGraphics/CGGradient.h"

#include <algorithm>
#include <cmath>

namespace mac {

CGGradient CGGradient::make(const std::vector<CGColor>& colors, const std::vector<CGFloat>& locations) {
    CGGradient g;
    if (colors.empty() || (!locations.empty() && locations.size() != colors.size())) return g;
    for (std::size_t i = 0; i < colors.size(); ++i) {
        CGFloat at = locations.empty() ? (colors.size() == 1 ? 0 : CGFloat(i) / CGFloat(colors.size() - 1)) : locations[i];
        g.stops_.push_back({colors[i], std::isfinite(at) ? std::clamp(at, 0.0, 1.0) : 0.0});
    }
    std::stable_sort(g.stops_.begin(), g.stops_.end(), [](const Stop& a, const Stop& b) { return a.location < b.location; });
    return g;
}

}  // namespace mac
