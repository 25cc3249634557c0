#pragma once

#include <memory>

#include "AppKit/NSView.h"

namespace mac {

enum class NSProgressIndicatorStyle : std::uint64_t { bar = 0, spinning = 1 };

// A progress bar or a spinner. The bar shows doubleValue between its limits (a moving stripe when
// indeterminate); the spinner is twelve grey spokes fading round, turned once a second by an
// animation of its spoke layer while animating, so its frames follow the platform clock.
class NSProgressIndicator : public NSView {
    MAC_OBJECT(NSProgressIndicator)
public:
    static std::shared_ptr<NSProgressIndicator> make(const CGRect& frame = CGRectZero) { return makeView<NSProgressIndicator>(frame); }

    NSProgressIndicatorStyle style() const { return style_; }
    void setStyle(NSProgressIndicatorStyle style);
    bool isIndeterminate() const { return indeterminate_; }
    void setIndeterminate(bool indeterminate);
    double doubleValue() const { return value_; }
    void setDoubleValue(double value);
    double minValue() const { return min_; }
    void setMinValue(double value);
    double maxValue() const { return max_; }
    void setMaxValue(double value);
    // Whether a stopped spinner (or indeterminate bar) still shows.
    bool isDisplayedWhenStopped() const { return displayedWhenStopped_; }
    void setDisplayedWhenStopped(bool displayed);
    bool isAnimating() const { return animating_; }
    void startAnimation(const ObjectRef& sender = nullptr);
    void stopAnimation(const ObjectRef& sender = nullptr);
    // The layer that carries the spokes (and turns).
    const std::shared_ptr<CALayer>& spinnerLayer() const { return spinner_; }

    void setFrameSize(CGSize size) override;
    void drawRect(const CGRect& dirtyRect) override;

protected:
    NSProgressIndicator() = default;
    void initWithFrame(const CGRect& frame) override;

private:
    void updateSpinner();
    // The share of the way from minValue to maxValue, within 0 ... 1.
    double fraction() const;

    NSProgressIndicatorStyle style_ = NSProgressIndicatorStyle::bar;
    bool indeterminate_ = true;
    double value_ = 0, min_ = 0, max_ = 100;
    bool displayedWhenStopped_ = true;
    bool animating_ = false;
    std::shared_ptr<CALayer> spinner_;
};

}  // namespace mac
