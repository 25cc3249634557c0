#pragma once

#include <memory>

#include "AppKit/NSClipView.h"
#include "AppKit/NSColor.h"

namespace mac {

inline constexpr const char* NSScrollViewWillStartLiveScrollNotification = "NSScrollViewWillStartLiveScrollNotification";
inline constexpr const char* NSScrollViewDidLiveScrollNotification = "NSScrollViewDidLiveScrollNotification";
inline constexpr const char* NSScrollViewDidEndLiveScrollNotification = "NSScrollViewDidEndLiveScrollNotification";

enum class NSBorderType : std::uint64_t { noBorder = 0, lineBorder = 1, bezelBorder = 2, grooveBorder = 3 };
enum class NSScrollerStyle : std::int64_t { legacy = 0, overlay = 1 };

// A clip view over a document with (overlay) scrollers. The wheel scrolls the document within its
// extent: a wheel's line deltas by verticalLineScroll points per line, a trackpad's point deltas as
// they are. Scrollers are overlays that draw nothing here; their insets are kept for callers.
class NSScrollView : public NSView {
    MAC_OBJECT(NSScrollView)
public:
    static std::shared_ptr<NSScrollView> make(const CGRect& frame = CGRectZero) { return makeView<NSScrollView>(frame); }

    std::shared_ptr<NSClipView> contentView() const { return clip_; }
    void setContentView(const std::shared_ptr<NSClipView>& clip);
    std::shared_ptr<NSView> documentView() const { return clip_ ? clip_->documentView() : nullptr; }
    void setDocumentView(const std::shared_ptr<NSView>& view);
    CGRect documentVisibleRect() const { return clip_ ? clip_->documentVisibleRect() : CGRectZero; }

    NSBorderType borderType() const { return borderType_; }
    void setBorderType(NSBorderType type) { borderType_ = type; }
    NSEdgeInsets contentInsets() const { return contentInsets_; }
    void setContentInsets(const NSEdgeInsets& insets);
    NSEdgeInsets scrollerInsets() const { return scrollerInsets_; }
    void setScrollerInsets(const NSEdgeInsets& insets) { scrollerInsets_ = insets; }
    bool drawsBackground() const { return drawsBackground_; }
    void setDrawsBackground(bool draws);
    NSColorRef backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const NSColorRef& color);
    NSScrollerStyle scrollerStyle() const { return scrollerStyle_; }
    void setScrollerStyle(NSScrollerStyle style) { scrollerStyle_ = style; }
    bool hasVerticalScroller() const { return hasVertical_; }
    void setHasVerticalScroller(bool has) { hasVertical_ = has; }
    bool hasHorizontalScroller() const { return hasHorizontal_; }
    void setHasHorizontalScroller(bool has) { hasHorizontal_ = has; }
    CGFloat verticalLineScroll() const { return lineScroll_; }
    void setVerticalLineScroll(CGFloat points) { lineScroll_ = points; }

    // Lays the clip view out over the bounds less the content insets.
    void tile();
    void setFrameSize(CGSize size) override;
    void scrollWheel(const NSEventRef& event) override;
    bool wantsUpdateLayer() const override { return true; }
    void updateLayer() override;

protected:
    NSScrollView() = default;
    void initWithFrame(const CGRect& frame) override;

private:
    std::shared_ptr<NSClipView> clip_;
    NSBorderType borderType_ = NSBorderType::noBorder;
    NSEdgeInsets contentInsets_;
    NSEdgeInsets scrollerInsets_;
    bool drawsBackground_ = true;
    NSColorRef backgroundColor_;
    NSScrollerStyle scrollerStyle_ = NSScrollerStyle::overlay;
    bool hasVertical_ = false;
    bool hasHorizontal_ = false;
    CGFloat lineScroll_ = 10;
};

}  // namespace mac
