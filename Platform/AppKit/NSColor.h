#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "AppKit/NSAppearance.h"
#include "CoreGraphics/CGColor.h"
#include "ObjC/NSObject.h"

namespace mac {

class NSColor;
using NSColorRef = std::shared_ptr<NSColor>;

// A colour: fixed sRGB components, or dynamic (a provider that picks a colour for an appearance).
// Rules:
// - Components and cgColor() of a dynamic colour resolve against the current drawing appearance
//   (a view's effective appearance while it draws, else the application's). A CGColor taken from
//   a dynamic colour is fixed: whoever keeps it (a layer) must take it again when the appearance
//   changes, as on macOS.
// - Components are clamped to 0...1; white colours are kept as grays in sRGB.
// - Fixed colours compare equal by components; dynamic ones by identity.
class NSColor : public NSObject {
    MAC_OBJECT(NSColor)
public:
    using Provider = std::function<NSColorRef(const std::shared_ptr<NSAppearance>&)>;

    static NSColorRef colorWithRed(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
    static NSColorRef colorWithSRGBRed(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha) { return colorWithRed(red, green, blue, alpha); }
    static NSColorRef colorWithWhite(CGFloat white, CGFloat alpha);
    static NSColorRef colorWithCGColor(const CGColor& color);
    // A dynamic colour; the provider is asked at every resolution.
    static NSColorRef colorWithName(std::optional<std::string> name, Provider provider);

    // The standard colours: fixed ones, and the system's dynamic ones (light and dark variants).
    static NSColorRef whiteColor();
    static NSColorRef blackColor();
    static NSColorRef clearColor();
    static NSColorRef grayColor();
    static NSColorRef darkGrayColor();
    static NSColorRef lightGrayColor();
    static NSColorRef redColor();
    static NSColorRef greenColor();
    static NSColorRef blueColor();
    static NSColorRef orangeColor();
    static NSColorRef yellowColor();
    static NSColorRef systemBlueColor();
    static NSColorRef systemRedColor();
    static NSColorRef systemGreenColor();
    static NSColorRef controlAccentColor();
    static NSColorRef labelColor();
    static NSColorRef secondaryLabelColor();
    static NSColorRef tertiaryLabelColor();
    static NSColorRef placeholderTextColor();
    static NSColorRef textColor();
    static NSColorRef textBackgroundColor();
    static NSColorRef windowBackgroundColor();
    static NSColorRef controlColor();
    static NSColorRef controlBackgroundColor();
    static NSColorRef separatorColor();
    static NSColorRef selectedContentBackgroundColor();

    bool isDynamic() const { return static_cast<bool>(provider_); }
    const std::optional<std::string>& name() const { return name_; }
    // The fixed colour this one is in the appearance (itself when fixed).
    NSColorRef resolvedColor(const std::shared_ptr<NSAppearance>& appearance) const;
    // Fixed sRGB form, resolved against the current drawing appearance (colorUsingColorSpace:).
    NSColorRef colorUsingSRGBColorSpace() const;

    CGFloat redComponent() const { return resolved().red(); }
    CGFloat greenComponent() const { return resolved().green(); }
    CGFloat blueComponent() const { return resolved().blue(); }
    CGFloat alphaComponent() const { return resolved().alpha(); }
    void getRed(CGFloat* red, CGFloat* green, CGFloat* blue, CGFloat* alpha) const;
    CGColor cgColor() const { return resolved(); }
    // The same colour with another opacity; a dynamic colour stays dynamic.
    NSColorRef colorWithAlphaComponent(CGFloat alpha) const;

    // Sets the fill and stroke (or only one) colour of the current graphics context.
    void set() const;
    void setFill() const;
    void setStroke() const;

    bool isEqual(const NSObject* other) const override;
    std::size_t hash() const override;
    std::string description() const override;

private:
    explicit NSColor(CGColor fixed) : fixed_(fixed) {}
    NSColor(std::optional<std::string> name, Provider provider) : name_(std::move(name)), provider_(std::move(provider)) {}
    CGColor resolved() const;

    CGColor fixed_;
    std::optional<std::string> name_;
    Provider provider_;
};

}  // namespace mac
