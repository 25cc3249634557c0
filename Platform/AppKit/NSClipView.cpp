/*
 * Implements the clip view onto a document view, whose bounds origin is the scroll position.
 * Scrolling sets that origin, and constrainBoundsRect keeps it inside the document's frame. After
 * a scroll or a resize, the document is told its newly visible rectangle.
 */
#include "AppKit/NSClipView.h"

#include <algorithm>

namespace mac {

MAC_OBJECT_IMPL(NSClipView, NSView)

void NSClipView::initWithFrame(const CGRect& frame) {
    NSView::initWithFrame(frame);
    setClipsToBounds(true);
}

// The old document leaves first. A new one is scrolled to the origin and told what part of it is
// visible.
void NSClipView::setDocumentView(const std::shared_ptr<NSView>& view) {
    if (auto old = documentView()) old->removeFromSuperview();
    document_ = view;
    if (!view) return;
    addSubview(view);
    setBoundsOrigin({0, 0});
    view->prepareContentInRect(documentVisibleRect());
}

bool NSClipView::isFlipped() const {
    auto doc = documentView();
    return doc && doc->isFlipped();
}

CGRect NSClipView::documentVisibleRect() const {
    auto doc = documentView();
    return doc ? convertRectToView(bounds(), doc.get()) : bounds();
}

CGRect NSClipView::constrainBoundsRect(const CGRect& proposed) const {
    auto doc = documentView();
    if (!doc) return CGRect{{0, 0}, proposed.size};
    CGRect extent = doc->frame();
    // When the document is narrower than the clip view, maxX falls back to minX and the origin is
    // pinned there. Example: a document 300 wide seen through a clip view 100 wide lets x range
    // from 0 to 200.
    CGFloat maxX = std::max(extent.minX(), extent.maxX() - proposed.size.width);
    CGFloat maxY = std::max(extent.minY(), extent.maxY() - proposed.size.height);
    return CGRect{{std::clamp(proposed.origin.x, extent.minX(), maxX), std::clamp(proposed.origin.y, extent.minY(), maxY)}, proposed.size};
}

void NSClipView::scrollToPoint(CGPoint point) { setBoundsOrigin(point); }

void NSClipView::setFrameSize(CGSize size) {
    NSView::setFrameSize(size);
    boundsOriginDidChange();
}

void NSClipView::boundsOriginDidChange() {
    if (auto doc = documentView()) doc->prepareContentInRect(documentVisibleRect());
}

}  // namespace mac
