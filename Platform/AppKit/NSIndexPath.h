#pragma once

#include <compare>
#include <cstdint>
#include <set>

namespace mac {

// A section and an item within it, as the collection view counts them.
struct NSIndexPath {
    std::int64_t section = 0;
    std::int64_t item = 0;
    static NSIndexPath indexPathForItem(std::int64_t item, std::int64_t section) { return {section, item}; }
    auto operator<=>(const NSIndexPath&) const = default;
};

using NSIndexPathSet = std::set<NSIndexPath>;

}  // namespace mac
