#pragma once

#include <memory>

#include "AppKit/NSView.h"

namespace mac {

// The window onto a scroll view's document: its bounds origin is the scroll position, in the
// document's space (the clip view is flipped when its document is). It clips the document to its
// bounds (its layer masks to them). Scrolling moves the bounds, which posts
// NSViewBoundsDidChangeNotification when asked, and tells the document which part of it is now
// visible (prepareContentInRect).
class NSClipView : public NSView {
    MAC_OBJECT(NSClipView)
public:
    static std::shared_ptr<NSClipView> make(const CGRect& frame = CGRectZero) { return makeView<NSClipView>(frame); }

    std::shared_ptr<NSView> documentView() const { return document_.lock(); }
    void setDocumentView(const std::shared_ptr<NSView>& view);
    // The visible part of the document, in its space.
    CGRect documentVisibleRect() const;
    // A bounds rectangle moved inside the document's extent (the origin clamped).
    CGRect constrainBoundsRect(const CGRect& proposed) const;
    void scrollToPoint(CGPoint point);
    bool drawsBackground() const { return drawsBackground_; }
    void setDrawsBackground(bool draws) { drawsBackground_ = draws; }

    bool isFlipped() const override;
    void setFrameSize(CGSize size) override;

protected:
    NSClipView() = default;
    void initWithFrame(const CGRect& frame) override;
    void boundsOriginDidChange() override;

private:
    friend class NSScrollView;
    std::weak_ptr<NSView> document_;
    bool drawsBackground_ = true;
};

}  // namespace mac
