#include "KZHud/KZHudContentView.h"

namespace kz {

MAC_OBJECT_IMPL(KZHudContentView, mac::NSView)

void KZHudContentView::initWithFrame(const mac::CGRect& frame) {
    NSView::initWithFrame(frame);
    style_ = KZHudStyle::dark;
    setWantsLayer(true);
    layer()->setCornerRadius(10);
    // The radius alone rounds only the layer's own background: the effect view beneath fills the
    // corners unless the layer clips what it holds to the rounded outline.
    layer()->setMasksToBounds(true);
    addSubview(visualEffectView());
}

std::shared_ptr<mac::NSVisualEffectView> KZHudContentView::visualEffectView() {
    if (!visualEffectView_) {
        visualEffectView_ = mac::NSVisualEffectView::make();
        visualEffectView_->setState(mac::NSVisualEffectState::active);
        visualEffectView_->setBlendingMode(mac::NSVisualEffectBlendingMode::withinWindow);
        visualEffectView_->setAppearance(mac::NSAppearance::named(mac::NSAppearanceNameVibrantDark));
    }
    return visualEffectView_;
}

void KZHudContentView::layout() {
    NSView::layout();
    visualEffectView()->setFrame(bounds());
}

}  // namespace kz
