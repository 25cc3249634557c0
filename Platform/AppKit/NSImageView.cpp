/*
 * Places the image inside the bounds from its scaling and alignment, and shows it through a
 * CALayer of its own inserted under the view's rendering layer. Each setter stores its value and
 * marks the view for display. updateLayer then recomputes imageRect, sets a rendition sized to the
 * device pixels as the layer's contents, and dims the layer when the view is disabled.
 */
#include "AppKit/NSImageView.h"

#include <algorithm>
#include <cmath>

namespace mac {

MAC_OBJECT_IMPL(NSImageView, NSControl)

std::shared_ptr<NSImageView> NSImageView::imageViewWithImage(const NSImageRef& image) {
    // The frame starts at the image's point size, or empty without an image.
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
    // An invalid image, or bounds that are empty or NaN, gives a zero rect, so updateLayer shows
    // nothing; a valid image also has non-zero sides for the division below.
    if (!image_ || !image_->isValid() || !(b.size.width > 0) || !(b.size.height > 0)) return CGRectZero;
    CGSize s = image_->size();
    CGSize drawn = s;
    // The scale that fits the whole image: a 200×100 image in 100×100 bounds gives fit 0.5, so
    // 100×50.
    CGFloat fit = std::min(b.size.width / s.width, b.size.height / s.height);
    switch (scaling_) {
        case NSImageScaling::axesIndependently: drawn = b.size; break;
        case NSImageScaling::proportionallyUpOrDown: drawn = {s.width * fit, s.height * fit}; break;
        case NSImageScaling::proportionallyDown:
            // Only shrinks: a fit above 1 leaves the natural size.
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
    // In a flipped view a larger y is lower on the screen, so the y values for top and bottom
    // trade places.
    if (isFlipped()) std::swap(lowY, highY);
    // In unflipped 100×100 bounds at the origin with a 100×50 drawn image, top gives y 50, bottom
    // y 0 and centre y 25.
    CGFloat y = top ? highY : bottom ? lowY : b.midY() - drawn.height / 2;
    return CGRect::make(x, y, drawn.width, drawn.height);
}

void NSImageView::updateLayer() {
    const auto& host = renderingLayer();
    if (!imageLayer_) imageLayer_ = CALayer::make();
    // Below the layers of any subviews; a layer the view took anew gets it again.
    if (imageLayer_->superlayer() != host) host->insertSublayer(imageLayer_, 0);
    CGRect r = imageRect();
    CGImageRef shown;
    if (!r.isEmpty()) {
        CGFloat scale = host->contentsScale();
        // Device pixels for the rect at the host's scale: a 100×50 rect at scale 2 asks for
        // 200×100.
        CGRect device = CGRect::make(0, 0, r.size.width * scale, r.size.height * scale);
        if (auto pixels = image_->CGImageForProposedRect(&device)) {
            // At most the image's own pixels: the layer scales up what grows.
            int w = static_cast<int>(std::clamp(std::round(device.size.width), 1.0, static_cast<double>(pixels->width())));
            int h = static_cast<int>(std::clamp(std::round(device.size.height), 1.0, static_cast<double>(pixels->height())));
            shown = pixels->rendition(w, h);
        }
    }
    // An empty rect or missing pixels leave shown null, which clears the contents and zeroes the
    // frame.
    imageLayer_->setContents(shown);
    imageLayer_->setFrame(shown ? r : CGRectZero);
    // A disabled view shows its image at half opacity.
    imageLayer_->setOpacity(isEnabled() ? 1.0f : 0.5f);
}

// Calls NSResponder's handler directly, skipping NSControl's.
void NSImageView::mouseDown(const NSEventRef& event) { NSResponder::mouseDown(event); }

void NSImageView::mouseDragged(const NSEventRef& event) { NSResponder::mouseDragged(event); }

void NSImageView::mouseUp(const NSEventRef& event) { NSResponder::mouseUp(event); }

}  // namespace mac
