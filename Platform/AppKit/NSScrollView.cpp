#include "AppKit/NSScrollView.h"

#include <cmath>

#include "Foundation/NSNotificationCenter.h"

namespace mac {

MAC_OBJECT_IMPL(NSScrollView, NSView)

void NSScrollView::initWithFrame(const CGRect& frame) {
    NSView::initWithFrame(frame);
    backgroundColor_ = NSColor::controlBackgroundColor();
    setContentView(NSClipView::make());
}

void NSScrollView::setContentView(const std::shared_ptr<NSClipView>& clip) {
    if (!clip || clip == clip_) return;
    auto document = documentView();
    if (clip_) {
        clip_->setDocumentView(nullptr);
        clip_->removeFromSuperview();
    }
    clip_ = clip;
    addSubview(clip_, NSWindowBelow, nullptr);
    tile();
    if (document) clip_->setDocumentView(document);
}

void NSScrollView::setDocumentView(const std::shared_ptr<NSView>& view) {
    if (clip_) clip_->setDocumentView(view);
}

void NSScrollView::setContentInsets(const NSEdgeInsets& insets) {
    contentInsets_ = insets;
    tile();
}

void NSScrollView::setDrawsBackground(bool draws) {
    drawsBackground_ = draws;
    if (clip_) clip_->setDrawsBackground(draws);
    setNeedsDisplay(true);
}

void NSScrollView::setBackgroundColor(const NSColorRef& color) {
    backgroundColor_ = color;
    setNeedsDisplay(true);
}

void NSScrollView::tile() {
    if (!clip_) return;
    CGRect b = bounds();
    const NSEdgeInsets& i = contentInsets_;
    clip_->setFrame(CGRect::make(i.left, i.bottom, std::max(0.0, b.size.width - i.left - i.right), std::max(0.0, b.size.height - i.top - i.bottom)));
}

void NSScrollView::setFrameSize(CGSize size) {
    NSView::setFrameSize(size);
    tile();
}

void NSScrollView::updateLayer() {
    renderingLayer()->setBackgroundColor(drawsBackground_ && backgroundColor_ ? std::optional<CGColor>(backgroundColor_->cgColor()) : std::nullopt);
}

void NSScrollView::scrollWheel(const NSEventRef& event) {
    auto document = documentView();
    if (!clip_ || !document) return NSView::scrollWheel(event);
    CGFloat factor = event->hasPreciseScrollingDeltas() ? 1 : lineScroll_;
    CGFloat dx = event->scrollingDeltaX() * factor, dy = event->scrollingDeltaY() * factor;
    if (dx == 0 && dy == 0) return;
    // Content follows the fingers: a positive delta shows what lies above or to the left.
    CGRect b = clip_->bounds();
    b.origin.x -= dx;
    b.origin.y += clip_->isFlipped() ? -dy : dy;
    CGRect moved = clip_->constrainBoundsRect(b);
    if (moved.origin == clip_->bounds().origin) return NSView::scrollWheel(event);
    clip_->setBoundsOrigin(moved.origin);
    NSNotificationCenter::defaultCenter()->post(NSScrollViewDidLiveScrollNotification, self<NSObject>());
}

}  // namespace mac
