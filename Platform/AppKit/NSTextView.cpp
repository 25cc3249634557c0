/*
 * Holds a text view's text, font and colours; each setter stores its value and marks the view as
 * needing display, so the next display pass calls drawRect, which fills the bounds when a
 * background is wanted and then draws the whole string in the bounds with the resolved font and
 * colour.
 */
#include "AppKit/NSTextView.h"

#include "AppKit/NSGraphicsContext.h"
#include "AppKit/NSStringDrawing.h"

namespace mac {

MAC_OBJECT_IMPL(NSTextView, NSView)

void NSTextView::setString(const std::string& text) {
    text_ = text;
    setNeedsDisplay(true);
}

NSFontRef NSTextView::font() const { return font_ ? font_ : NSFont::systemFontOfSize(NSFont::systemFontSize()); }

void NSTextView::setFont(const NSFontRef& font) {
    font_ = font;
    setNeedsDisplay(true);
}

NSColorRef NSTextView::textColor() const { return textColor_ ? textColor_ : NSColor::textColor(); }

void NSTextView::setTextColor(const NSColorRef& color) {
    textColor_ = color;
    setNeedsDisplay(true);
}

void NSTextView::setBackgroundColor(const NSColorRef& color) {
    backgroundColor_ = color;
    setNeedsDisplay(true);
}

void NSTextView::setDrawsBackground(bool draws) {
    drawsBackground_ = draws;
    setNeedsDisplay(true);
}

void NSTextView::drawRect(const CGRect&) {
    auto ctx = NSGraphicsContext::currentContext();
    if (!ctx) return;
    if (drawsBackground_) {
        // An unset background colour falls back to the system text background colour, so drawing a
        // background never needs one to be set.
        ctx->cgContext().setFillColor((backgroundColor_ ? backgroundColor_ : NSColor::textBackgroundColor())->cgColor());
        ctx->cgContext().fill(bounds());
    }
    NSStringAttributes attributes;
    attributes.font = font();
    attributes.foregroundColor = textColor();
    drawInRect(text_, bounds(), attributes);
}

}  // namespace mac
