#include "CoreGraphics/CGColor.h"

#include <cmath>
#include <cstdio>

namespace mac {

namespace {
CGFloat unit(CGFloat v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; }
}  // namespace

CGColor CGColor::sRGB(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha) {
    CGColor c;
    c.r_ = unit(red), c.g_ = unit(green), c.b_ = unit(blue), c.a_ = unit(alpha);
    return c;
}

std::uint32_t CGColor::premultipliedPixel() const {
    auto channel = [&](CGFloat v) { return static_cast<std::uint32_t>(std::lround(v * a_ * 255)); };
    return (static_cast<std::uint32_t>(std::lround(a_ * 255)) << 24) | (channel(r_) << 16) | (channel(g_) << 8) | channel(b_);
}

std::string CGColor::description() const {
    char text[80];
    std::snprintf(text, sizeof text, "sRGB(%.3f, %.3f, %.3f, %.3f)", r_, g_, b_, a_);
    return text;
}

RGBA8 RGBA8::fromPremultiplied(std::uint32_t word) {
    std::uint8_t a = word >> 24;
    if (a == 0) return {};
    auto un = [a](std::uint32_t v) { return static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (v * 255 + a / 2) / a)); };
    return {un((word >> 16) & 0xff), un((word >> 8) & 0xff), un(word & 0xff), a};
}

}  // namespace mac
