/*
 * Works out the timing of animations. It shapes progress with named Bézier curves, solved by
 * bisection, and finds the length of one run and of all runs from the duration and repeat count.
 * It gives the progress at an elapsed time under the fill mode, and a basic animation's scalar
 * from its from, to and by values. A layer calls progressAt with the seconds since the animation
 * was attached, then passes the result and the value beneath to CABasicAnimation::valueAt.
 */
#include "QuartzCore/CAAnimation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mac {

MAC_OBJECT_IMPL(CAMediaTimingFunction, NSObject)
MAC_OBJECT_IMPL(CAAnimation, NSObject)
MAC_OBJECT_IMPL(CABasicAnimation, CAAnimation)

namespace {
// Used whenever the duration is not positive or not finite, so a new animation with duration 0
// runs for a quarter second.
constexpr double kDefaultDuration = 0.25;
}  // namespace

std::shared_ptr<CAMediaTimingFunction> CAMediaTimingFunction::functionWithName(const std::string& name) {
    // Core Animation's control points for its named curves.
    if (name == kCAMediaTimingFunctionEaseIn) return make(0.42, 0, 1, 1);
    if (name == kCAMediaTimingFunctionEaseOut) return make(0, 0, 0.58, 1);
    if (name == kCAMediaTimingFunctionEaseInEaseOut) return make(0.42, 0, 0.58, 1);
    if (name == kCAMediaTimingFunctionDefault) return make(0.25, 0.1, 0.25, 1);
    return make(0, 0, 1, 1);
}

std::shared_ptr<CAMediaTimingFunction> CAMediaTimingFunction::make(CGFloat c1x, CGFloat c1y, CGFloat c2x, CGFloat c2y) {
    // The x control values are kept within 0...1 so the curve's x rises steadily with its
    // parameter, which the bisection in valueAt relies on; non-finite values become 0.
    auto clampX = [](CGFloat x) { return std::isfinite(x) ? std::clamp(x, 0.0, 1.0) : 0.0; };
    auto finite = [](CGFloat y) { return std::isfinite(y) ? y : 0.0; };
    return alloc<CAMediaTimingFunction>(clampX(c1x), finite(c1y), clampX(c2x), finite(c2y));
}

CGFloat CAMediaTimingFunction::valueAt(CGFloat time) const {
    // Times outside 0...1 and NaN are pinned, so the result is always the curve's value at a time
    // within its span.
    CGFloat t = std::clamp(std::isfinite(time) ? time : 0.0, 0.0, 1.0);
    auto bezier = [](CGFloat p1, CGFloat p2, CGFloat s) {
        CGFloat u = 1 - s;
        return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
    };
    // The curve's x grows with its parameter (control x within 0...1): find the parameter by halving.
    CGFloat lo = 0, hi = 1;
    // Fifty halvings narrow the parameter to about 1e-15, about the precision of a double.
    for (int i = 0; i < 50; ++i) {
        CGFloat mid = (lo + hi) / 2;
        (bezier(c1x_, c2x_, mid) < t ? lo : hi) = mid;
    }
    // For the linear curve, x and y use the same control values, so the y at the found parameter
    // equals t.
    return bezier(c1y_, c2y_, (lo + hi) / 2);
}

double CAAnimation::runLength() const { return duration_ > 0 && std::isfinite(duration_) ? duration_ : kDefaultDuration; }

double CAAnimation::activeLength() const {
    // A positive infinite repeat count runs for ever, which the layer treats as having no
    // deadline.
    if (std::isinf(repeatCount_) && repeatCount_ > 0) return std::numeric_limits<double>::infinity();
    // A fractional count runs part of the last run: a duration of 2 with repeatCount 2.5 is active
    // for 5 seconds.
    double runs = repeatCount_ > 0 && std::isfinite(repeatCount_) ? repeatCount_ : 1;
    return runLength() * runs;
}

std::optional<CGFloat> CAAnimation::progressAt(double elapsed) const {
    bool forwards = fillMode_ == kCAFillModeForwards || fillMode_ == kCAFillModeBoth;
    bool backwards = fillMode_ == kCAFillModeBackwards || fillMode_ == kCAFillModeBoth;
    if (!std::isfinite(elapsed)) return std::nullopt;
    // Before the start, only a backwards fill has an effect, and it holds the start of the first
    // run.
    if (elapsed < 0 && !backwards) return std::nullopt;
    double active = activeLength();
    if (elapsed >= active && !forwards) return std::nullopt;
    double run = runLength();
    double share;
    if (elapsed <= 0) {
        share = 0;
    } else if (elapsed >= active) {
        // Held at the end of the last run (a fractional repeat count ends part-way).
        double runs = active / run;
        share = runs - std::floor(runs);
        if (share == 0) share = 1;
    } else {
        // A duration of 2 at 3 seconds elapsed gives share 0.5 of the second run.
        share = std::fmod(elapsed, run) / run;
    }
    // The curve applies to each run's share, so every repeat is eased the same way.
    return timingFunction_ ? timingFunction_->valueAt(share) : share;
}

std::shared_ptr<CABasicAnimation> CABasicAnimation::animationWithKeyPath(const std::string& keyPath) {
    auto animation = alloc<CABasicAnimation>();
    animation->keyPath_ = keyPath;
    return animation;
}

CGFloat CABasicAnimation::valueAt(CGFloat progress, CGFloat layerValue) const {
    CGFloat from, to;
    // From and to take precedence, so a by value set along with both is ignored.
    if (from_ && to_) {
        from = *from_, to = *to_;
    } else if (from_ && by_) {
        from = *from_, to = *from_ + *by_;
    } else if (by_ && to_) {
        from = *to_ - *by_, to = *to_;
    } else if (from_) {
        from = *from_, to = layerValue;
    } else if (to_) {
        from = layerValue, to = *to_;
    } else if (by_) {
        from = layerValue, to = layerValue + *by_;
    } else {
        // With none of the three values set, the animation leaves the value beneath unchanged.
        return layerValue;
    }
    // Progress is not pinned here, so a curve with control y outside 0...1 can carry the value
    // past from or to.
    return from + (to - from) * progress;
}

}  // namespace mac
