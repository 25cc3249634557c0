/*
 * Draws the indicator in one of two ways. The bar style paints a track and a filled share in
 * drawRect. The spinning style keeps a sublayer holding a pre-rendered spoke image, which a
 * repeating rotation animation turns. Setters that change what shows mark the view for display;
 * those touching style, animation, display when stopped or size also run updateSpinner, which
 * hides, resizes, redraws and starts or stops that layer to match.
 */
#include "AppKit/NSProgressIndicator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "AppKit/NSGraphicsContext.h"
#include "QuartzCore/CAAnimation.h"

namespace mac {

MAC_OBJECT_IMPL(NSProgressIndicator, NSView)

namespace {
constexpr int kSpokes = 12;
const std::string kSpinKey = "NSProgressIndicatorSpin";
constexpr CGFloat kBarHeight = 6;

// The twelve spokes, the one at twelve o'clock darkest and the others fading clockwise.
CGImageRef spokesImage(CGSize size) {
    int w = static_cast<int>(std::ceil(size.width)), h = static_cast<int>(std::ceil(size.height));
    auto ctx = CGContext::makeBitmap(w, h);
    if (!ctx) return nullptr;
    // Spokes run from 45% of the radius out to the edge, and their thickness is 8.5% of the side
    // but never under one point; a 32×32 view gives outer 16, inner 7.2 and thickness 2.72.
    CGFloat side = std::min(size.width, size.height), outer = side / 2, inner = outer * 0.45, thickness = std::max(1.0, side * 0.085);
    ctx->translateBy(size.width / 2, size.height / 2);
    for (int i = 0; i < kSpokes; ++i) {
        ctx->saveGState();
        // Spoke 0 is turned a quarter turn to point up, and each following spoke steps 30 degrees
        // further clockwise through a negative angle.
        ctx->rotate(std::numbers::pi / 2 - 2 * std::numbers::pi * i / kSpokes);
        // Alpha falls linearly from 1.0 at spoke 0 to 0.3 at spoke 11.
        ctx->setFillColor(CGColor::gray(0.45, 1.0 - 0.7 * i / (kSpokes - 1)));
        ctx->beginPath();
        ctx->addPath(CARoundedRectPath(CGRect::make(inner, -thickness / 2, outer - inner, thickness), thickness / 2, kCALayerAllCorners));
        ctx->fillPath();
        ctx->restoreGState();
    }
    return ctx->takeImage();
}
}  // namespace

void NSProgressIndicator::initWithFrame(const CGRect& frame) {
    NSView::initWithFrame(frame);
    spinner_ = CALayer::make();
    spinner_->setHidden(true);
    renderingLayer()->addSublayer(spinner_);
    updateSpinner();
}

void NSProgressIndicator::setStyle(NSProgressIndicatorStyle style) {
    if (style == style_) return;
    style_ = style;
    updateSpinner();
    setNeedsDisplay(true);
}

void NSProgressIndicator::setIndeterminate(bool indeterminate) {
    if (indeterminate == indeterminate_) return;
    indeterminate_ = indeterminate;
    setNeedsDisplay(true);
}

void NSProgressIndicator::setDoubleValue(double value) {
    if (!std::isfinite(value)) return;
    // The upper bound is never below min_, so clamp always gets a valid range; with limits 0 and
    // 100, a value of 150 becomes 100.
    value_ = std::clamp(value, min_, std::max(min_, max_));
    setNeedsDisplay(true);
}

void NSProgressIndicator::setMinValue(double value) {
    if (!std::isfinite(value)) return;
    min_ = value;
    // Re-clamps the current value into the new limits.
    setDoubleValue(value_);
}

void NSProgressIndicator::setMaxValue(double value) {
    if (!std::isfinite(value)) return;
    max_ = value;
    setDoubleValue(value_);
}

void NSProgressIndicator::setDisplayedWhenStopped(bool displayed) {
    displayedWhenStopped_ = displayed;
    updateSpinner();
    setNeedsDisplay(true);
}

void NSProgressIndicator::startAnimation(const ObjectRef&) {
    if (animating_) return;
    animating_ = true;
    updateSpinner();
    setNeedsDisplay(true);
}

void NSProgressIndicator::stopAnimation(const ObjectRef&) {
    if (!animating_) return;
    animating_ = false;
    updateSpinner();
    setNeedsDisplay(true);
}

void NSProgressIndicator::setFrameSize(CGSize size) {
    NSView::setFrameSize(size);
    updateSpinner();
}

void NSProgressIndicator::updateSpinner() {
    bool spinning = style_ == NSProgressIndicatorStyle::spinning;
    // The layer shows only for the spinning style, and when stopped only if displayedWhenStopped
    // is set.
    spinner_->setHidden(!spinning || (!animating_ && !displayedWhenStopped_));
    CGRect b = bounds();
    // The spokes are re-rendered only when the layer has no image or the size has changed; this is
    // checked before setFrame, so the old bounds decide.
    bool redraw = spinning && (!spinner_->contents() || !(spinner_->bounds().size == b.size));
    spinner_->setFrame(b);
    if (redraw) spinner_->setContents(spokesImage(b.size));
    bool turning = spinning && animating_;
    // The animation is added only once per run, so repeated updates do not restart the turn; a
    // repeat count of HUGE_VALF keeps it going until it is removed.
    if (turning && !spinner_->animationForKey(kSpinKey)) {
        auto spin = CABasicAnimation::animationWithKeyPath("transform.rotation.z");
        spin->setFromValue(0);
        spin->setToValue(-2 * std::numbers::pi);  // clockwise on screen
        spin->setDuration(1);
        spin->setRepeatCount(HUGE_VALF);
        spinner_->addAnimation(spin, kSpinKey);
    } else if (!turning) {
        spinner_->removeAnimationForKey(kSpinKey);
    }
}

// Returns zero when the limits are equal or inverted; with limits 0 and 100 and a value of 25 it
// gives 0.25.
double NSProgressIndicator::fraction() const { return max_ > min_ ? (value_ - min_) / (max_ - min_) : 0; }

void NSProgressIndicator::drawRect(const CGRect&) {
    // A spinner draws nothing here, and neither does an indeterminate bar that is stopped and not
    // displayed when stopped.
    if (style_ != NSProgressIndicatorStyle::bar || (indeterminate_ && !animating_ && !displayedWhenStopped_)) return;
    auto gc = NSGraphicsContext::currentContext();
    if (!gc) return;
    CGContext& ctx = gc->cgContext();
    CGRect b = bounds();
    CGRect track = CGRect::make(b.minX(), b.midY() - kBarHeight / 2, b.size.width, kBarHeight);
    ctx.setFillColor(CGColor::gray(0.5, 0.25));
    ctx.beginPath();
    ctx.addPath(CARoundedRectPath(track, kBarHeight / 2, kCALayerAllCorners));
    ctx.fillPath();
    // An indeterminate bar shows a third of its track.
    CGFloat share = indeterminate_ ? 1.0 / 3 : fraction();
    if (share <= 0) return;
    ctx.setFillColor(CGColor::sRGB(0, 0.48, 1));
    ctx.beginPath();
    ctx.addPath(CARoundedRectPath(CGRect::make(track.minX(), track.minY(), track.size.width * share, kBarHeight), kBarHeight / 2, kCALayerAllCorners));
    ctx.fillPath();
}

}  // namespace mac
