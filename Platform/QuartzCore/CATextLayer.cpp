/*
 * Draws an optional string with a supplied font object inside the layer's bounds. Each setter
 * ignores unchanged or refused values and otherwise calls contentChanged(). showsText() decides
 * both whether anything is drawn and whether the layer reports an extent.
 */
#include "QuartzCore/CATextLayer.h"

#include <cmath>

namespace mac {

MAC_OBJECT_IMPL(CATextLayer, CALayer)

std::shared_ptr<CATextLayer> CATextLayer::make() { return alloc<CATextLayer>(); }

void CATextLayer::setString(std::optional<std::string> string) {
    if (string == string_) return;
    string_ = std::move(string);
    contentChanged();
}

void CATextLayer::setFont(std::shared_ptr<CATextLayerFont> font) {
    if (font == font_) return;
    font_ = std::move(font);
    contentChanged();
}

void CATextLayer::setFontSize(CGFloat size) {
    if (!std::isfinite(size) || size <= 0 || size == fontSize_) return;
    fontSize_ = size;
    contentChanged();
}

void CATextLayer::setForegroundColor(std::optional<CGColor> color) {
    if (color == foregroundColor_) return;
    foregroundColor_ = color;
    contentChanged();
}

void CATextLayer::setTruncationMode(const std::string& mode) {
    // Unknown modes are dropped before the equality check, so the stored mode stays one of the
    // four constants.
    if (mode != kCATruncationNone && mode != kCATruncationStart && mode != kCATruncationEnd && mode != kCATruncationMiddle) return;
    if (mode == truncationMode_) return;
    truncationMode_ = mode;
    contentChanged();
}

void CATextLayer::setWrapped(bool wrapped) {
    if (wrapped == wrapped_) return;
    wrapped_ = wrapped;
    contentChanged();
}

bool CATextLayer::showsText() const { return font_ && string_ && !string_->empty() && foregroundColor_ && !foregroundColor_->isClear(); }

// The whole standardized bounds is reported, not the text's ink, because drawing is clipped to
// those bounds.
CGRect CATextLayer::shapeExtent() const { return showsText() ? CGRectStandardize(bounds()) : CGRectNull; }

void CATextLayer::renderShape(CGContext& ctx) {
    if (!showsText()) return;
    CGRect b = CGRectStandardize(bounds());
    if (b.isEmpty()) return;
    // Saving state keeps the clip from reaching the sublayers drawn after this.
    ctx.saveGState();
    ctx.clip(b);
    font_->drawText(ctx, *string_, fontSize_, b, truncationMode_, wrapped_, *foregroundColor_);
    ctx.restoreGState();
}

}  // namespace mac
