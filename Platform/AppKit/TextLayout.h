#pragma once

#include <memory>
#include <string>

#include "AppKit/NSFont.h"
#include "CoreGraphics/CGContext.h"

typedef struct _PangoLayout PangoLayout;
typedef struct _PangoContext PangoContext;

namespace mac {

enum class NSTextAlignment { left = 0, right = 1, center = 2, justified = 3, natural = 4 };
enum class NSLineBreakMode { byWordWrapping = 0, byCharWrapping = 1, byClipping = 2, byTruncatingHead = 3, byTruncatingTail = 4, byTruncatingMiddle = 5 };

// How a text is laid out: its font, width limit, wrapping and alignment.
struct TextLayoutKey {
    std::string text;
    NSFontRef font;
    CGFloat width = -1;  // no limit when negative, not finite or wider than pango can hold
    NSLineBreakMode lineBreak = NSLineBreakMode::byWordWrapping;
    NSTextAlignment alignment = NSTextAlignment::natural;
    bool singleLine = false;
    int maximumLines = 0;  // wrapped text cut (with an ellipsis) after this many lines; 0: no limit
    bool operator==(const TextLayoutKey&) const = default;
};

// Laid-out text through pango, at 72 dpi so that one point is one unit, with metric hinting off so
// that sizes do not depend on where the text is drawn. Layouts are cached by their key and shared:
// measuring a text and then drawing it lays it out once. Main thread.
class TextLayout {
public:
    // The layout for the key, from the cache or made now.
    static std::shared_ptr<TextLayout> get(const TextLayoutKey& key);
    static PangoContext* pangoContext();
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    // The size of the laid-out text (logical extents) in points.
    CGSize size() const { return size_; }
    // Draws the text over the rectangle (origin, size()) of user space, upright whichever way the
    // space points: origin is the top left in a flipped space, the bottom left in a y-up one.
    void draw(CGContext& ctx, CGPoint origin, const CGColor& color) const;

private:
    explicit TextLayout(const TextLayoutKey& key);
    PangoLayout* layout_ = nullptr;
    CGSize size_;
};

}  // namespace mac
