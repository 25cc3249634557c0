#pragma once

#include <memory>

#include "AppKit/NSView.h"

namespace mac {

enum class NSVisualEffectMaterial : std::int64_t {
    appearanceBased = 0, light = 1, dark = 2, titlebar = 3, selection = 4, menu = 5, popover = 6, sidebar = 7, mediumLight = 8,
    ultraDark = 9, headerView = 10, sheet = 11, windowBackground = 12, hudWindow = 13, fullScreenUI = 15, toolTip = 17,
    contentBackground = 18, underWindowBackground = 21, underPageBackground = 22
};
enum class NSVisualEffectBlendingMode : std::int64_t { behindWindow = 0, withinWindow = 1 };
enum class NSVisualEffectState : std::int64_t { followsWindowActiveState = 0, active = 1, inactive = 2 };

// A material behind content. There is no blur here: each material shows a flat tint for the light
// and the dark appearance (a little stronger when emphasized), on the view's layer.
class NSVisualEffectView : public NSView {
    MAC_OBJECT(NSVisualEffectView)
public:
    static std::shared_ptr<NSVisualEffectView> make(const CGRect& frame = CGRectZero) { return makeView<NSVisualEffectView>(frame); }

    NSVisualEffectMaterial material() const { return material_; }
    void setMaterial(NSVisualEffectMaterial material);
    NSVisualEffectBlendingMode blendingMode() const { return blendingMode_; }
    void setBlendingMode(NSVisualEffectBlendingMode mode) { blendingMode_ = mode; }
    NSVisualEffectState state() const { return state_; }
    void setState(NSVisualEffectState state) { state_ = state; }
    bool isEmphasized() const { return emphasized_; }
    void setEmphasized(bool emphasized);
    // The tint the material shows in an appearance.
    CGColor tintColor(const NSAppearance& appearance) const;

    bool wantsUpdateLayer() const override { return true; }
    void updateLayer() override;

protected:
    NSVisualEffectView() = default;

private:
    NSVisualEffectMaterial material_ = NSVisualEffectMaterial::appearanceBased;
    NSVisualEffectBlendingMode blendingMode_ = NSVisualEffectBlendingMode::behindWindow;
    NSVisualEffectState state_ = NSVisualEffectState::followsWindowActiveState;
    bool emphasized_ = false;
};

}  // namespace mac
