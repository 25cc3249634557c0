#pragma once

#include <memory>

#include "AppKit/NSVisualEffectView.h"
#include "KZHud/KZHudStyle.h"

namespace kz {

// The HUD's rounded panel: a vibrant material under its content, y growing downwards.
class KZHudContentView : public mac::NSView {
    MAC_OBJECT(KZHudContentView)
public:
    static std::shared_ptr<KZHudContentView> make(const mac::CGRect& frame = mac::CGRectZero) { return makeView<KZHudContentView>(frame); }

    KZHudStyle style() const { return style_; }
    void setStyle(KZHudStyle style) { style_ = style; }
    // Made on first use: always active, blending within the window, vibrant dark.
    std::shared_ptr<mac::NSVisualEffectView> visualEffectView();

    bool isFlipped() const override { return true; }
    void layout() override;

protected:
    KZHudContentView() = default;
    void initWithFrame(const mac::CGRect& frame) override;

private:
    KZHudStyle style_ = KZHudStyle::dark;
    std::shared_ptr<mac::NSVisualEffectView> visualEffectView_;
};

}  // namespace kz
