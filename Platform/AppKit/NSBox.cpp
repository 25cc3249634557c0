#include "AppKit/NSBox.h"

#include <algorithm>

#include "AppKit/NSBezierPath.h"

namespace mac {

MAC_OBJECT_IMPL(NSBox, NSView)

void NSBox::initWithFrame(const CGRect& frame) {
    NSView::initWithFrame(frame);
    borderColor_ = NSColor::separatorColor();
    fillColor_ = NSColor::clearColor();
    contentView_ = NSView::make();
    addSubview(contentView_);
}

void NSBox::setBoxType(NSBoxType type) {
    boxType_ = type;
    setNeedsDisplay(true);
}

void NSBox::setCornerRadius(CGFloat radius) {
    cornerRadius_ = std::max(0.0, radius);
    setNeedsDisplay(true);
}

void NSBox::setBorderWidth(CGFloat width) {
    borderWidth_ = std::max(0.0, width);
    setNeedsDisplay(true);
}

void NSBox::setBorderColor(const NSColorRef& color) {
    borderColor_ = color;
    setNeedsDisplay(true);
}

void NSBox::setFillColor(const NSColorRef& color) {
    fillColor_ = color;
    setNeedsDisplay(true);
}

void NSBox::setContentViewMargins(CGSize margins) {
    margins_ = {std::max(0.0, margins.width), std::max(0.0, margins.height)};
    setNeedsLayout(true);
}

void NSBox::layout() {
    NSView::layout();
    CGRect b = bounds();
    contentView_->setFrame(CGRect::make(b.origin.x + margins_.width, b.origin.y + margins_.height, std::max(0.0, b.size.width - 2 * margins_.width),
                                        std::max(0.0, b.size.height - 2 * margins_.height)));
}

void NSBox::drawRect(const CGRect&) {
    CGRect b = bounds();
    if (boxType_ == NSBoxType::separator) {
        auto line = NSBezierPath::bezierPathWithRect(CGRect::make(b.origin.x, b.midY() - 0.5, b.size.width, 1));
        NSColor::separatorColor()->setFill();
        line->fill();
        return;
    }
    bool custom = boxType_ == NSBoxType::custom;
    CGFloat border = custom ? borderWidth_ : 1;
    auto path = NSBezierPath::bezierPathWithRoundedRect(CGRectInset(b, border / 2, border / 2), cornerRadius_, cornerRadius_);
    NSColorRef fill = custom ? fillColor_ : NSColor::colorWithWhite(0, 0.05);
    if (fill) {
        fill->setFill();
        path->fill();
    }
    NSColorRef stroke = custom ? borderColor_ : NSColor::separatorColor();
    if (border > 0 && stroke) {
        stroke->setStroke();
        path->setLineWidth(border);
        path->stroke();
    }
}

}  // namespace mac
