#pragma once

#include <cstdint>
#include <string>

#include "CoreGraphics/CGGeometry.h"

namespace mac {

// A fixed colour in the sRGB space, components in 0...1 (not premultiplied). Core Graphics colours
// never change with the appearance: dynamic colours live in NSColor and resolve to one of these.
// Out-of-range and non-finite components are clamped, so a colour is always drawable.
class CGColor {
public:
    CGColor() = default;  // transparent black
    static CGColor sRGB(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha = 1);
    static CGColor gray(CGFloat white, CGFloat alpha = 1) { return sRGB(white, white, white, alpha); }
    static CGColor clear() { return {}; }
    static CGColor black() { return gray(0); }
    static CGColor white() { return gray(1); }

    CGFloat red() const { return r_; }
    CGFloat green() const { return g_; }
    CGFloat blue() const { return b_; }
    CGFloat alpha() const { return a_; }
    CGColor copyWithAlpha(CGFloat alpha) const { return sRGB(r_, g_, b_, alpha); }
    bool isClear() const { return a_ == 0; }
    // The premultiplied pixel word (see sim::Bitmap) this colour fills with.
    std::uint32_t premultipliedPixel() const;
    std::string description() const;

    bool operator==(const CGColor&) const = default;

private:
    CGFloat r_ = 0, g_ = 0, b_ = 0, a_ = 0;
};

// Unpremultiplied 8-bit channels, as tests and PNG viewers see a pixel.
struct RGBA8 {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    static RGBA8 fromPremultiplied(std::uint32_t word);
    bool operator==(const RGBA8&) const = default;
};

}  // namespace mac
