#pragma once

#include <memory>
#include <string>

#include "AppKit/NSView.h"
#include "KZHud/KZHudStyle.h"

namespace kz {

// A progress ring: a circle with a pie filled clockwise from the top by the progress; its text
// ("50%") is for the HUD's label to show. y grows downwards.
class KZHudProgressView : public mac::NSView {
    MAC_OBJECT(KZHudProgressView)
public:
    static std::shared_ptr<KZHudProgressView> make(const mac::CGRect& frame = mac::CGRectZero) { return makeView<KZHudProgressView>(frame); }

    KZHudStyle style() const { return style_; }
    void setStyle(KZHudStyle style) { style_ = style; }
    float progress() const { return progress_; }
    // Kept within 0 ... 1 (not a number: 0); the text becomes the whole percent, cut toward zero.
    void setProgress(float progress);
    const std::string& progressText() const { return progressText_; }

    bool isFlipped() const override { return true; }
    void drawRect(const mac::CGRect& dirtyRect) override;

protected:
    KZHudProgressView() = default;

private:
    KZHudStyle style_ = KZHudStyle::auto_;
    float progress_ = 0;
    std::string progressText_;
};

}  // namespace kz
