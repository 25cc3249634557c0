#pragma once

#include <memory>
#include <string>

#include "CoreGraphics/CGGeometry.h"
#include "ObjC/NSObject.h"
#include "QuartzCore/CATextLayerFont.h"

typedef struct _PangoFontDescription PangoFontDescription;

namespace mac {

using NSFontWeight = CGFloat;
inline constexpr NSFontWeight NSFontWeightUltraLight = -0.8;
inline constexpr NSFontWeight NSFontWeightThin = -0.6;
inline constexpr NSFontWeight NSFontWeightLight = -0.4;
inline constexpr NSFontWeight NSFontWeightRegular = 0;
inline constexpr NSFontWeight NSFontWeightMedium = 0.23;
inline constexpr NSFontWeight NSFontWeightSemibold = 0.3;
inline constexpr NSFontWeight NSFontWeightBold = 0.4;
inline constexpr NSFontWeight NSFontWeightHeavy = 0.56;
inline constexpr NSFontWeight NSFontWeightBlack = 0.62;

class NSFont;
using NSFontRef = std::shared_ptr<NSFont>;

// A font through fontconfig and pango: the system font is DejaVu Sans, the monospaced one DejaVu
// Sans Mono. One shared object per family, weight and size. Metrics come from the font itself
// (pango), in points. Sizes that are not finite or not positive fall back to the system font size.
// A text layer given an NSFont draws through the same text layout as views.
class NSFont : public NSObject, public CATextLayerFont {
    MAC_OBJECT(NSFont)
public:
    static NSFontRef systemFontOfSize(CGFloat size, NSFontWeight weight = NSFontWeightRegular);
    static NSFontRef boldSystemFontOfSize(CGFloat size) { return systemFontOfSize(size, NSFontWeightBold); }
    static NSFontRef monospacedSystemFontOfSize(CGFloat size, NSFontWeight weight = NSFontWeightRegular);
    static NSFontRef monospacedDigitSystemFontOfSize(CGFloat size, NSFontWeight weight = NSFontWeightRegular);
    // A font of an installed family ("DejaVu Serif"); empty when fontconfig has no such family.
    static NSFontRef fontWithName(const std::string& familyName, CGFloat size);
    static CGFloat systemFontSize() { return 13; }
    static CGFloat smallSystemFontSize() { return 11; }
    static CGFloat labelFontSize() { return 10; }
    // Loads the system fonts and their common glyphs, so the first text drawn costs no font loading.
    static void warmUp();

    const std::string& familyName() const { return family_; }
    std::string fontName() const;
    CGFloat pointSize() const override { return size_; }
    NSFontWeight weight() const { return weight_; }
    CGFloat ascender() const { return ascender_; }
    CGFloat descender() const { return descender_; }  // negative, below the baseline
    CGFloat leading() const { return 0; }
    CGFloat capHeight() const { return capHeight_; }
    CGFloat xHeight() const { return xHeight_; }
    // The height of one line: ascender - descender.
    CGFloat lineHeight() const { return ascender_ - descender_; }

    const PangoFontDescription* pangoDescription() const { return description_; }
    // The same face at another size.
    NSFontRef withSize(CGFloat size) const { return shared(family_, size, weight_); }
    void drawText(CGContext& ctx, const std::string& text, CGFloat fontSize, const CGRect& rect, const std::string& truncationMode, bool wrapped,
                  const CGColor& color) const override;
    ~NSFont() override;

private:
    NSFont(std::string family, CGFloat size, NSFontWeight weight);
    static NSFontRef shared(const std::string& family, CGFloat size, NSFontWeight weight);

    std::string family_;
    CGFloat size_;
    NSFontWeight weight_;
    PangoFontDescription* description_ = nullptr;
    CGFloat ascender_ = 0, descender_ = 0, capHeight_ = 0, xHeight_ = 0;
};

}  // namespace mac
