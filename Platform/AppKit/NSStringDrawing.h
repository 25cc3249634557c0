#pragma once

#include <string>

#include "AppKit/NSColor.h"
#include "AppKit/NSFont.h"
#include "AppKit/TextLayout.h"
#include "CoreGraphics/CGGeometry.h"

namespace mac {

// The attributes of a plain text run: font, colour and paragraph settings.
struct NSStringAttributes {
    NSFontRef font;              // the system font when empty
    NSColorRef foregroundColor;  // black when empty
    NSTextAlignment alignment = NSTextAlignment::natural;
    NSLineBreakMode lineBreakMode = NSLineBreakMode::byWordWrapping;
    int maximumLines = 0;  // wrapped text stops after this many lines; 0: no limit
};

enum NSStringDrawingOptions : unsigned {
    NSStringDrawingUsesLineFragmentOrigin = 1 << 0,
    NSStringDrawingUsesFontLeading = 1 << 1,
    NSStringDrawingTruncatesLastVisibleLine = 1 << 5,
};

// NSString's measuring and drawing, through the shared text layouts (so measuring then drawing
// lays the text out once). Drawing goes to the current graphics context, upright in flipped and
// unflipped views alike; colours resolve against the current drawing appearance.
CGSize sizeWithAttributes(const std::string& text, const NSStringAttributes& attributes);
// The size the text takes when laid out within `size` (wrapped at its width unless the options
// lack NSStringDrawingUsesLineFragmentOrigin, which measures one line).
CGRect boundingRectWithSize(const std::string& text, CGSize size, unsigned options, const NSStringAttributes& attributes);
// At `point`: the top left in a flipped view, the bottom left in an unflipped one.
void drawAtPoint(const std::string& text, CGPoint point, const NSStringAttributes& attributes);
// Within `rect`, from its top edge, wrapped at its width and clipped to it.
void drawInRect(const std::string& text, const CGRect& rect, const NSStringAttributes& attributes);

}  // namespace mac
