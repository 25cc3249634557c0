/*
 * Builds a window's root view with a title bar subview, hidden at first, that the window places
 * across the top edge for its style; the root paints the window's background colour onto its own
 * layer rather than drawing it, and the bar draws its background, a separator and the centred bold
 * title.
 */
#include "AppKit/NSThemeFrame.h"

#include "AppKit/NSGraphicsContext.h"
#include "AppKit/NSStringDrawing.h"
#include "AppKit/NSWindow.h"

namespace mac {

MAC_OBJECT_IMPL(NSThemeFrame, NSView)
MAC_OBJECT_IMPL(NSTitlebarView, NSView)

void NSThemeFrame::initWithFrame(const CGRect& frame) {
    NSView::initWithFrame(frame);
    titlebar_ = NSTitlebarView::make(CGRectZero);
    // A flexible width and bottom margin keep the bar spanning the frame and pinned to its top
    // edge when the window resizes.
    titlebar_->setAutoresizingMask(NSViewWidthSizable | NSViewMinYMargin);
    titlebar_->setHidden(true);
    addSubview(titlebar_);
}

void NSThemeFrame::layoutTitlebar(bool titled, bool transparent, bool titleVisible) {
    titlebar_->setHidden(!titled);
    // In the unflipped frame the top edge is at height minus bar height: for a 500-high frame and
    // bar height h, the origin's y is 500 - h.
    titlebar_->setFrame(CGRect::make(0, frame().size.height - NSWindowTitlebarHeight, frame().size.width, NSWindowTitlebarHeight));
    std::static_pointer_cast<NSTitlebarView>(titlebar_)->setLook(transparent, titleVisible);
    // The title bar stays above the content view, which may reach under it.
    addSubview(titlebar_, NSWindowAbove, nullptr);
}

void NSThemeFrame::updateLayer() {
    auto w = window();
    NSColorRef color = w ? w->backgroundColor() : nullptr;
    // No window or no colour leaves the layer with no background.
    renderingLayer()->setBackgroundColor(color ? std::optional<CGColor>(color->cgColor()) : std::nullopt);
}

void NSTitlebarView::setLook(bool transparent, bool titleVisible) {
    transparent_ = transparent;
    titleVisible_ = titleVisible;
    setNeedsDisplay(true);
}

std::shared_ptr<NSView> NSTitlebarView::hitTest(CGPoint pointInSuperview) {
    auto hit = NSView::hitTest(pointInSuperview);
    return transparent_ && hit.get() == this ? nullptr : hit;
}

void NSTitlebarView::drawRect(const CGRect&) {
    auto ctx = NSGraphicsContext::currentContext();
    auto w = window();
    if (!ctx || !w) return;
    if (!transparent_) {
        ctx->cgContext().setFillColor(NSColor::windowBackgroundColor()->cgColor());
        ctx->cgContext().fill(bounds());
        ctx->cgContext().setFillColor(NSColor::separatorColor()->cgColor());
        ctx->cgContext().fill(CGRect::make(0, 0, bounds().size.width, 1));
    }
    if (titleVisible_ && !w->title().empty()) {
        NSStringAttributes a{NSFont::boldSystemFontOfSize(NSFont::systemFontSize()), NSColor::labelColor()};
        CGSize size = sizeWithAttributes(w->title(), a);
        drawAtPoint(w->title(), {bounds().midX() - size.width / 2, bounds().midY() - size.height / 2}, a);
    }
}

}  // namespace mac
