#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "AppKit/NSColor.h"

namespace kz {

using mac::NSColorRef;

// The standard colours, each asked of NSColor once and then shared for the life of the process
// (SystemBlueColor and ControlAccentColor keep the dynamic objects AppKit gave).
NSColorRef WhiteColor();
NSColorRef BlackColor();
NSColorRef ClearColor();
NSColorRef GrayColor();
NSColorRef DarkGrayColor();
NSColorRef LightGrayColor();
NSColorRef RedColor();
NSColorRef GreenColor();
NSColorRef OrangeColor();
NSColorRef YellowColor();
NSColorRef BlueColor();
NSColorRef SystemBlueColor();
NSColorRef ControlAccentColor();

// New colours from components. Red, green and blue of RandomColor are each (a random 32-bit number
// mod 255) / 255, so none reaches 1.
NSColorRef RandomColor();
NSColorRef RGBA(std::uint8_t red, std::uint8_t green, std::uint8_t blue, mac::CGFloat alpha);
NSColorRef RGB(std::uint8_t level);
// Bits 16-23, 8-15 and 0-7 are red, green and blue; higher bits are ignored.
NSColorRef Hex(std::uint64_t value);
NSColorRef BlackColorAlpha(mac::CGFloat alpha);
NSColorRef WhiteColorAlpha(mac::CGFloat alpha);
NSColorRef WhiteColor(mac::CGFloat white, mac::CGFloat alpha);

// NSColor(light:dark:): resolves to the dark colour (when given) in dark and vibrant dark
// appearances, else to the light one.
NSColorRef colorWithLight(const NSColorRef& light, const NSColorRef& dark);
// NSColor(hexString:): "#" (one) optional, then 3, 4, 6 or 8 hexadecimal digits and nothing else
// (no white space, no line break); absent for any other text.
NSColorRef colorWithHexString(const std::string& text);
// The colour with another opacity (NSColor.alpha).
NSColorRef alpha(const NSColorRef& color, mac::CGFloat alpha);
// "#RRGGBB" when the opacity rounds to 255, else "#RRGGBBAA"; and the two forms themselves. A
// dynamic colour is read as it resolves now.
std::string hexString(const NSColorRef& color);
std::string hexStringWithAlpha(const NSColorRef& color);
std::string hexStringWithoutAlpha(const NSColorRef& color);

}  // namespace kz
