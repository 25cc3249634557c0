/*
 * Builds and resolves colours. A fixed colour holds a CGColor; a dynamic one holds a provider that
 * is asked for a colour each time it resolves. Component reads, context settings and cgColor all
 * go through resolved(), which uses the current drawing appearance for dynamic colours. Each named
 * standard colour is a function-local static, so its accessor hands out one shared instance. The
 * system colours pair a light and a dark fixed colour behind a provider.
 */
#include "AppKit/NSColor.h"

#include <cmath>
#include <cstdio>

#include "AppKit/NSGraphicsContext.h"

namespace mac {

MAC_OBJECT_IMPL(NSColor, NSObject)

namespace {
// Takes 0–255 integer channels and scales them to the 0–1 range colorWithRed expects.
NSColorRef fixed8(int r, int g, int b, CGFloat a = 1) { return NSColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, a); }

// A system colour with a light and a dark variant, made once.
NSColorRef systemPair(const char* name, NSColorRef light, NSColorRef dark) {
    return NSColor::colorWithName(std::string(name), [light, dark](const std::shared_ptr<NSAppearance>& appearance) {
        // A null appearance picks the light variant.
        return appearance && appearance->isDark() ? dark : light;
    });
}
}  // namespace

NSColorRef NSColor::colorWithRed(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha) {
    return alloc<NSColor>(CGColor::sRGB(red, green, blue, alpha));
}

NSColorRef NSColor::colorWithWhite(CGFloat white, CGFloat alpha) { return alloc<NSColor>(CGColor::gray(white, alpha)); }

NSColorRef NSColor::colorWithCGColor(const CGColor& color) { return alloc<NSColor>(color); }

NSColorRef NSColor::colorWithName(std::optional<std::string> name, Provider provider) {
    // With no provider the result is the shared clear colour, not a dynamic one.
    if (!provider) return clearColor();
    return alloc<NSColor>(std::move(name), std::move(provider));
}

NSColorRef NSColor::whiteColor() { static auto c = colorWithWhite(1, 1); return c; }
NSColorRef NSColor::blackColor() { static auto c = colorWithWhite(0, 1); return c; }
NSColorRef NSColor::clearColor() { static auto c = colorWithWhite(0, 0); return c; }
NSColorRef NSColor::grayColor() { static auto c = colorWithWhite(0.5, 1); return c; }
NSColorRef NSColor::darkGrayColor() { static auto c = colorWithWhite(1.0 / 3, 1); return c; }
NSColorRef NSColor::lightGrayColor() { static auto c = colorWithWhite(2.0 / 3, 1); return c; }
NSColorRef NSColor::redColor() { static auto c = colorWithRed(1, 0, 0, 1); return c; }
NSColorRef NSColor::greenColor() { static auto c = colorWithRed(0, 1, 0, 1); return c; }
NSColorRef NSColor::blueColor() { static auto c = colorWithRed(0, 0, 1, 1); return c; }
NSColorRef NSColor::orangeColor() { static auto c = colorWithRed(1, 0.5, 0, 1); return c; }
NSColorRef NSColor::yellowColor() { static auto c = colorWithRed(1, 1, 0, 1); return c; }

NSColorRef NSColor::systemBlueColor() { static auto c = systemPair("systemBlueColor", fixed8(0, 122, 255), fixed8(10, 132, 255)); return c; }
NSColorRef NSColor::systemRedColor() { static auto c = systemPair("systemRedColor", fixed8(255, 59, 48), fixed8(255, 69, 58)); return c; }
NSColorRef NSColor::systemGreenColor() { static auto c = systemPair("systemGreenColor", fixed8(40, 205, 65), fixed8(50, 215, 75)); return c; }
NSColorRef NSColor::controlAccentColor() { static auto c = systemPair("controlAccentColor", fixed8(0, 122, 255), fixed8(10, 132, 255)); return c; }
NSColorRef NSColor::labelColor() { static auto c = systemPair("labelColor", colorWithWhite(0, 0.85), colorWithWhite(1, 0.85)); return c; }
NSColorRef NSColor::secondaryLabelColor() { static auto c = systemPair("secondaryLabelColor", colorWithWhite(0, 0.5), colorWithWhite(1, 0.55)); return c; }
NSColorRef NSColor::tertiaryLabelColor() { static auto c = systemPair("tertiaryLabelColor", colorWithWhite(0, 0.26), colorWithWhite(1, 0.25)); return c; }
NSColorRef NSColor::placeholderTextColor() { static auto c = systemPair("placeholderTextColor", colorWithWhite(0, 0.25), colorWithWhite(1, 0.25)); return c; }
NSColorRef NSColor::textColor() { static auto c = systemPair("textColor", colorWithWhite(0, 1), colorWithWhite(1, 1)); return c; }
NSColorRef NSColor::textBackgroundColor() { static auto c = systemPair("textBackgroundColor", colorWithWhite(1, 1), fixed8(30, 30, 30)); return c; }
NSColorRef NSColor::windowBackgroundColor() { static auto c = systemPair("windowBackgroundColor", fixed8(236, 236, 236), fixed8(50, 50, 50)); return c; }
NSColorRef NSColor::controlColor() { static auto c = systemPair("controlColor", colorWithWhite(1, 1), colorWithWhite(1, 0.25)); return c; }
NSColorRef NSColor::controlBackgroundColor() { static auto c = systemPair("controlBackgroundColor", colorWithWhite(1, 1), fixed8(30, 30, 30)); return c; }
NSColorRef NSColor::separatorColor() { static auto c = systemPair("separatorColor", colorWithWhite(0, 0.1), colorWithWhite(1, 0.1)); return c; }
NSColorRef NSColor::selectedContentBackgroundColor() {
    static auto c = systemPair("selectedContentBackgroundColor", fixed8(0, 99, 225), fixed8(0, 88, 208));
    return c;
}

NSColorRef NSColor::resolvedColor(const std::shared_ptr<NSAppearance>& appearance) const {
    // A fixed colour resolves to itself; the casts turn shared_from_this back into the NSColorRef
    // the signature returns.
    if (!provider_) return std::const_pointer_cast<NSColor>(std::static_pointer_cast<const NSColor>(shared_from_this()));
    // A provider may answer with another dynamic colour; a few steps settle any sane chain.
    NSColorRef c = provider_(appearance);
    // Follows at most 8 further providers. For example, if this colour's provider returns dynamic
    // B and B's provider returns fixed C, one loop step gives C.
    for (int depth = 0; c && c->provider_ && depth < 8; ++depth) c = c->provider_(appearance);
    // A null answer, or a chain still dynamic after the limit, falls back to the clear colour, so
    // callers always get a fixed colour.
    if (!c || c->provider_) return clearColor();
    return c;
}

CGColor NSColor::resolved() const {
    if (!provider_) return fixed_;
    // resolvedColor returns clearColor rather than null, so the member access needs no check.
    return resolvedColor(NSAppearance::currentDrawingAppearance())->fixed_;
}

// Makes a new fixed colour every time, even when this one is already fixed.
NSColorRef NSColor::colorUsingSRGBColorSpace() const { return alloc<NSColor>(resolved()); }

void NSColor::getRed(CGFloat* red, CGFloat* green, CGFloat* blue, CGFloat* alpha) const {
    // Resolves once, so all four components come from the same appearance; null out-pointers are
    // skipped.
    CGColor c = resolved();
    if (red) *red = c.red();
    if (green) *green = c.green();
    if (blue) *blue = c.blue();
    if (alpha) *alpha = c.alpha();
}

NSColorRef NSColor::colorWithAlphaComponent(CGFloat alpha) const {
    // A fixed colour just puts the new alpha into a new fixed colour.
    if (!provider_) return alloc<NSColor>(fixed_.copyWithAlpha(alpha));
    auto base = std::static_pointer_cast<const NSColor>(shared_from_this());
    // The new provider holds the original colour and applies the alpha after resolving it, so the
    // result follows appearance changes and keeps the name.
    return colorWithName(name_, [base, alpha](const std::shared_ptr<NSAppearance>& appearance) {
        return base->resolvedColor(appearance)->colorWithAlphaComponent(alpha);
    });
}

void NSColor::set() const {
    setFill();
    setStroke();
}

void NSColor::setFill() const {
    // Without a current graphics context nothing is set.
    if (auto ctx = NSGraphicsContext::currentContext()) ctx->cgContext().setFillColor(resolved());
}

void NSColor::setStroke() const {
    if (auto ctx = NSGraphicsContext::currentContext()) ctx->cgContext().setStrokeColor(resolved());
}

bool NSColor::isEqual(const NSObject* other) const {
    if (other == this) return true;
    auto* color = dynamic_cast<const NSColor*>(other);
    // Two distinct dynamic colours never compare equal, even with the same provider or name; fixed
    // ones compare by their CGColor.
    return color && !provider_ && !color->provider_ && color->fixed_ == fixed_;
}

std::size_t NSColor::hash() const {
    if (provider_) return NSObject::hash();
    // Equal fixed colours have equal CGColors and so hash the same pixel value; dynamic ones hash
    // by identity, matching their identity equality.
    return std::hash<std::uint32_t>()(fixed_.premultipliedPixel());
}

std::string NSColor::description() const {
    if (provider_) return "NSColor dynamic " + name_.value_or("(unnamed)");
    return "NSColor " + fixed_.description();
}

}  // namespace mac
