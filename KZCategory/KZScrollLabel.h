#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "AppKit/NSColor.h"
#include "AppKit/NSStringDrawing.h"
#include "AppKit/NSView.h"
#include "Dispatch/DispatchQueue.h"
#include "QuartzCore/CATextLayer.h"

namespace kz {

// A one-line label that shows its text truncated and, while the pointer rests on it, slides the
// whole text sideways at a fixed speed until its hidden end shows, pauses, slides back, pauses and
// repeats. It draws with a text layer and reports clicks through a closure.
//
// The pauses are delayed work on the main queue. They hold the label weakly and are dropped when
// the pointer leaves, so a label that lost the pointer starts no slide on its own and goes away as
// soon as its owners let go.
class KZScrollLabel : public mac::NSView, public mac::CAAnimationDelegate {
    MAC_OBJECT(KZScrollLabel)
public:
    static constexpr const char* kScrollKey = "scroll";
    static constexpr const char* kReverseScrollKey = "reverseScroll";

    static std::shared_ptr<KZScrollLabel> make(const mac::CGRect& frame = mac::CGRectZero) { return makeView<KZScrollLabel>(frame); }

    std::optional<std::string> stringValue() const { return textLayer()->string(); }
    void setStringValue(const std::optional<std::string>& value);
    mac::NSFontRef font() const;
    void setFont(const mac::NSFontRef& font);
    mac::NSColorRef textColor() const;
    void setTextColor(const mac::NSColorRef& color);
    mac::NSLineBreakMode lineBreakMode() const;
    void setLineBreakMode(mac::NSLineBreakMode mode);
    bool isScrollEnable() const { return isScrollEnable_; }
    void setIsScrollEnable(bool enable) { isScrollEnable_ = enable; }
    // Points per second; 0 stores 40.
    std::uint64_t speed() const { return speed_; }
    void setSpeed(std::uint64_t speed) { speed_ = speed == 0 ? kDefaultSpeed : speed; }
    const std::function<void(KZScrollLabel&)>& clickHandler() const { return clickHandler_; }
    void setClickHandler(std::function<void(KZScrollLabel&)> handler) { clickHandler_ = std::move(handler); }
    // The frame size becomes the text's; returns that size.
    mac::CGSize sizeToFit();

    mac::CGSize textSize() const { return textSize_; }
    bool canScroll() const { return canScroll_; }
    double animationDuration() const { return animationDuration_; }
    mac::CGRect scrollOriginFrame() const { return scrollOriginFrame_; }
    mac::CGRect originFrame() const { return originFrame_; }
    const std::shared_ptr<mac::CATextLayer>& textLayer() const;

    std::shared_ptr<mac::CABasicAnimation> createScrollAnimation();
    std::shared_ptr<mac::CABasicAnimation> createReverseScrollAnimation();
    void animationDidStop(const std::shared_ptr<mac::CAAnimation>& animation, bool finished) override;

    void layout() override;
    void mouseEntered(const mac::NSEventRef& event) override;
    void mouseExited(const mac::NSEventRef& event) override;
    void mouseDown(const mac::NSEventRef& event) override;

protected:
    KZScrollLabel() = default;
    void initWithFrame(const mac::CGRect& frame) override;

private:
    static constexpr std::uint64_t kDefaultSpeed = 40;
    std::shared_ptr<mac::CABasicAnimation> slide(mac::CGFloat toValue);
    // After the pause, adds the slide made by `make` under `key`, unless the pointer left meanwhile.
    void restartAfterPause(std::shared_ptr<mac::CABasicAnimation> (KZScrollLabel::*make)(), const char* key);
    void dropPendingRestart();

    bool isScrollEnable_ = true;
    std::uint64_t speed_ = kDefaultSpeed;
    std::function<void(KZScrollLabel&)> clickHandler_;
    mac::CGSize textSize_;
    bool canScroll_ = false;
    double animationDuration_ = 0;
    mac::CGRect scrollOriginFrame_;
    mac::CGRect originFrame_;
    mutable std::shared_ptr<mac::CATextLayer> textLayer_;
    std::shared_ptr<mac::DispatchWorkItem> pendingRestart_;
};

}  // namespace kz
