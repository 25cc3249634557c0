#pragma once

#include <memory>

#include "AppKit/NSView.h"

namespace mac {

// The root of a window's view tree: it fills the window's frame (unflipped, origin at the bottom
// left), shows the window's background colour on its layer and, for a titled window, holds the
// title bar with the title and the standard buttons above the content view.
class NSThemeFrame : public NSView {
    MAC_OBJECT(NSThemeFrame)
public:
    static std::shared_ptr<NSThemeFrame> make(const CGRect& frame) { return makeView<NSThemeFrame>(frame); }

    const std::shared_ptr<NSView>& titlebar() const { return titlebar_; }
    // Lays out the title bar for the window's style.
    void layoutTitlebar(bool titled, bool transparent, bool titleVisible);

    bool wantsUpdateLayer() const override { return true; }
    void updateLayer() override;

protected:
    NSThemeFrame() = default;
    void initWithFrame(const CGRect& frame) override;

private:
    std::shared_ptr<NSView> titlebar_;
};

// The title bar: its own background (unless transparent) and the centred title (unless hidden).
class NSTitlebarView : public NSView {
    MAC_OBJECT(NSTitlebarView)
public:
    static std::shared_ptr<NSTitlebarView> make(const CGRect& frame) { return makeView<NSTitlebarView>(frame); }
    void setLook(bool transparent, bool titleVisible);
    void drawRect(const CGRect& dirtyRect) override;
    bool drawsLayerContent(const CALayer& layer) const override { return (!transparent_ || titleVisible_) && NSView::drawsLayerContent(layer); }
    // A transparent title bar keeps only its buttons: elsewhere the content under it takes the click.
    std::shared_ptr<NSView> hitTest(CGPoint pointInSuperview) override;

protected:
    NSTitlebarView() = default;

private:
    bool transparent_ = false;
    bool titleVisible_ = true;
};

}  // namespace mac
