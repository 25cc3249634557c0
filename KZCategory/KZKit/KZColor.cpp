#include "KZKit/KZColor.h"

#include <cmath>
#include <cstdio>
#include <random>

namespace kz {

using mac::NSColor;

NSColorRef WhiteColor() { static const NSColorRef c = NSColor::whiteColor(); return c; }
NSColorRef BlackColor() { static const NSColorRef c = NSColor::blackColor(); return c; }
NSColorRef ClearColor() { static const NSColorRef c = NSColor::clearColor(); return c; }
NSColorRef GrayColor() { static const NSColorRef c = NSColor::grayColor(); return c; }
NSColorRef DarkGrayColor() { static const NSColorRef c = NSColor::darkGrayColor(); return c; }
NSColorRef LightGrayColor() { static const NSColorRef c = NSColor::lightGrayColor(); return c; }
NSColorRef RedColor() { static const NSColorRef c = NSColor::redColor(); return c; }
NSColorRef GreenColor() { static const NSColorRef c = NSColor::greenColor(); return c; }
NSColorRef OrangeColor() { static const NSColorRef c = NSColor::orangeColor(); return c; }
NSColorRef YellowColor() { static const NSColorRef c = NSColor::yellowColor(); return c; }
NSColorRef BlueColor() { static const NSColorRef c = NSColor::blueColor(); return c; }
NSColorRef SystemBlueColor() { static const NSColorRef c = NSColor::systemBlueColor(); return c; }
NSColorRef ControlAccentColor() { static const NSColorRef c = NSColor::controlAccentColor(); return c; }

NSColorRef RandomColor() {
    // The system's random source, as arc4random.
    static std::random_device source;
    auto component = [] { return static_cast<mac::CGFloat>(static_cast<std::uint32_t>(source()) % 255) / 255.0; };
    mac::CGFloat r = component(), g = component(), b = component();
    return NSColor::colorWithRed(r, g, b, 1.0);
}

NSColorRef RGBA(std::uint8_t red, std::uint8_t green, std::uint8_t blue, mac::CGFloat alpha) {
    return NSColor::colorWithRed(red / 255.0, green / 255.0, blue / 255.0, alpha);
}

NSColorRef RGB(std::uint8_t level) { return NSColor::colorWithRed(level / 255.0, level / 255.0, level / 255.0, 1.0); }

NSColorRef Hex(std::uint64_t value) {
    return NSColor::colorWithRed(((value >> 16) & 0xff) / 255.0, ((value >> 8) & 0xff) / 255.0, (value & 0xff) / 255.0, 1.0);
}

NSColorRef BlackColorAlpha(mac::CGFloat alpha) { return NSColor::colorWithWhite(0, alpha); }
NSColorRef WhiteColorAlpha(mac::CGFloat alpha) { return NSColor::colorWithWhite(1, alpha); }
NSColorRef WhiteColor(mac::CGFloat white, mac::CGFloat alpha) { return NSColor::colorWithWhite(white, alpha); }

NSColorRef colorWithLight(const NSColorRef& light, const NSColorRef& dark) {
    return NSColor::colorWithName(std::nullopt, [light, dark](const std::shared_ptr<mac::NSAppearance>& appearance) {
        auto match = appearance ? appearance->bestMatchFromAppearancesWithNames({mac::NSAppearanceNameDarkAqua, mac::NSAppearanceNameVibrantDark})
                                : std::nullopt;
        if (match == mac::NSAppearanceNameDarkAqua || match == mac::NSAppearanceNameVibrantDark) return dark ? dark : light;
        return light;
    });
}

namespace {
bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int pair(const std::string& digits, std::size_t at) { return std::stoi(digits.substr(at, 2), nullptr, 16); }

int rounded255(mac::CGFloat component) { return static_cast<int>(std::round(component * 255)); }
}  // namespace

NSColorRef colorWithHexString(const std::string& text) {
    std::string digits = !text.empty() && text[0] == '#' ? text.substr(1) : text;
    if (digits.empty()) return nullptr;
    // The whole text must be 3 to 8 hexadecimal digits: a trailing line break is not allowed either.
    if (digits.size() < 3 || digits.size() > 8) return nullptr;
    for (char c : digits)
        if (!isHexDigit(c)) return nullptr;
    if (digits.size() == 3 || digits.size() == 4) {
        std::string doubled;
        for (char c : digits) doubled += std::string(2, c);
        digits = doubled;
    }
    if (digits.size() != 6 && digits.size() != 8) return nullptr;
    int alpha = digits.size() == 8 ? pair(digits, 6) : 255;
    return NSColor::colorWithRed(pair(digits, 0) / 255.0, pair(digits, 2) / 255.0, pair(digits, 4) / 255.0, alpha / 255.0);
}

NSColorRef alpha(const NSColorRef& color, mac::CGFloat value) { return color ? color->colorWithAlphaComponent(value) : nullptr; }

std::string hexStringWithAlpha(const NSColorRef& color) {
    if (!color) return {};
    char text[16];
    std::snprintf(text, sizeof text, "#%02X%02X%02X%02X", rounded255(color->redComponent()), rounded255(color->greenComponent()),
                  rounded255(color->blueComponent()), rounded255(color->alphaComponent()));
    return text;
}

std::string hexStringWithoutAlpha(const NSColorRef& color) {
    if (!color) return {};
    char text[16];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", rounded255(color->redComponent()), rounded255(color->greenComponent()),
                  rounded255(color->blueComponent()));
    return text;
}

std::string hexString(const NSColorRef& color) {
    if (!color) return {};
    return rounded255(color->alphaComponent()) == 255 ? hexStringWithoutAlpha(color) : hexStringWithAlpha(color);
}

}  // namespace kz
