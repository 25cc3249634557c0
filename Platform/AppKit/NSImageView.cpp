#include "AppKit/NSImageView.h"

#include <algorithm>

namespace mac {

MAC_OBJECT_IMPL(NSImageView, NSControl)

std::shared_ptr<NSImageView> NSImageView::imageViewWithImage(const NSImageRef& image) {
    auto view = make(CGRect{{0, 0}, image ? image->size() : CGSize{}});
    view->setImage(image);
    return view;
}

void NSImageView::setImage(const NSImageRef& image) {
    image_ = image;
    setNeedsDisplay(true);
}

void NSImageView::setImageAlignment(NSImageAlignment alignment) {
    alignment_ = alignment;
    setNeedsDisplay(true);
}

void NSImageView::setImageScaling(NSImageScaling scaling) {
    scaling_ = scaling;
    setNeedsDisplay(true);
}

CGRect NSImageView::imageRect() const {
    CGRect b = bounds();
    if (!image_ || !image_->isValid() || !(b.size.width > 0) || !(b.size.height > 0)) return CGRectZero;
    CGSize s = image_->size();
    CGSize drawn = s;
    CGFloat fit = std::min(b.size.width / s.width, b.size.height / s.height);
    switch (scaling_) {
        case NSImageScaling::axesIndependently: drawn = b.size; break;
        case NSImageScaling::proportionallyUpOrDown: drawn = {s.width * fit, s.height * fit}; break;
        case NSImageScaling::proportionallyDown:
            if (fit < 1) drawn = {s.width * fit, s.height * fit};
            break;
        case NSImageScaling::none: break;
    }
    // Alignment names edges as seen on the screen: "top" is the maximum y unless the view is flipped.
    bool left = alignment_ == NSImageAlignment::left || alignment_ == NSImageAlignment::topLeft || alignment_ == NSImageAlignment::bottomLeft;
    bool right = alignment_ == NSImageAlignment::right || alignment_ == NSImageAlignment::topRight || alignment_ == NSImageAlignment::bottomRight;
    bool top = alignment_ == NSImageAlignment::top || alignment_ == NSImageAlignment::topLeft || alignment_ == NSImageAlignment::topRight;
    bool bottom = alignment_ == NSImageAlignment::bottom || alignment_ == NSImageAlignment::bottomLeft || alignment_ == NSImageAlignment::bottomRight;
    CGFloat x = left ? b.minX() : right ? b.maxX() - drawn.width : b.midX() - drawn.width / 2;
    CGFloat lowY = b.minY(), highY = b.maxY() - drawn.height;
    if (isFlipped()) std::swap(lowY, highY);
    CGFloat y = top ? highY : bottom ? lowY : b.midY() - drawn.height / 2;
    return CGRect::make(x, y, drawn.width, drawn.height);
}

void NSImageView::drawRect(const CGRect&) {
    if (!image_) return;
    CGRect r = imageRect();
    if (!r.isEmpty()) image_->drawInRect(r, CGRectZero, NSCompositingOperation::sourceOver, isEnabled() ? 1 : 0.5);
}

void NSImageView::mouseDown(const NSEventRef& event) { NSResponder::mouseDown(event); }

void NSImageView::mouseDragged(const NSEventRef& event) { NSResponder::mouseDragged(event); }

void NSImageView::mouseUp(const NSEventRef& event) { NSResponder::mouseUp(event); }

}  // namespace mac
