#pragma once

#include <string>

#include "CoreGraphics/CGColor.h"
#include "CoreGraphics/CGContext.h"
#include "CoreGraphics/CGGeometry.h"

namespace mac {

inline const std::string kCATruncationNone = "none";
inline const std::string kCATruncationStart = "start";
inline const std::string kCATruncationEnd = "end";
inline const std::string kCATruncationMiddle = "middle";

// What a text layer asks of its font: to lay a text out and draw it. Text layout lives with the
// fonts above this framework (AppKit's NSFont has this face), so a text layer draws with whatever
// font object it is given, as Core Animation takes a font object of any kind.
class CATextLayerFont {
public:
    virtual ~CATextLayerFont() = default;
    virtual CGFloat pointSize() const = 0;
    // Draws the text at `fontSize` from the top left of `rect` (ctx's user space, either way up):
    // one line cut by the truncation mode at the rectangle's width (none: clipped), or wrapped
    // within that width.
    virtual void drawText(CGContext& ctx, const std::string& text, CGFloat fontSize, const CGRect& rect, const std::string& truncationMode,
                          bool wrapped, const CGColor& color) const = 0;
};

}  // namespace mac
