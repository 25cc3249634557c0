#pragma once

#include <cstdint>
#include <limits>

namespace mac {

using NSInteger = std::int64_t;
using NSUInteger = std::uint64_t;

// The location of ranges that take no part (a capture group that did not match, a text not found).
inline constexpr NSUInteger NSNotFound = static_cast<NSUInteger>(std::numeric_limits<NSInteger>::max());

// A span of UTF-16 code units, as Foundation's texts count them.
struct NSRange {
    NSUInteger location = 0;
    NSUInteger length = 0;

    bool operator==(const NSRange&) const = default;
};

constexpr NSRange NSMakeRange(NSUInteger location, NSUInteger length) { return {location, length}; }
constexpr NSUInteger NSMaxRange(NSRange range) { return range.location + range.length; }

}  // namespace mac
