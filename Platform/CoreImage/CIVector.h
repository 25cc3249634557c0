#pragma once

#include <vector>

#include "CoreGraphics/CGGeometry.h"

namespace mac {

// A short list of numbers a filter takes as one parameter (a colour's four components, say).
// Components past the end read as 0.
class CIVector {
public:
    CIVector() = default;
    CIVector(CGFloat x, CGFloat y, CGFloat z, CGFloat w) : values_{x, y, z, w} {}
    explicit CIVector(std::vector<CGFloat> values) : values_(std::move(values)) {}

    std::size_t count() const { return values_.size(); }
    CGFloat valueAtIndex(std::size_t index) const { return index < values_.size() ? values_[index] : 0; }
    CGFloat X() const { return valueAtIndex(0); }
    CGFloat Y() const { return valueAtIndex(1); }
    CGFloat Z() const { return valueAtIndex(2); }
    CGFloat W() const { return valueAtIndex(3); }
    bool operator==(const CIVector&) const = default;

private:
    std::vector<CGFloat> values_;
};

}  // namespace mac
