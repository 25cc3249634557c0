#pragma once

#include <memory>
#include <optional>
#include <string>

#include "CoreGraphics/CGGeometry.h"
#include "ObjC/NSObject.h"

namespace mac {

class CAAnimation;

inline const std::string kCAFillModeRemoved = "removed";
inline const std::string kCAFillModeForwards = "forwards";
inline const std::string kCAFillModeBackwards = "backwards";
inline const std::string kCAFillModeBoth = "both";

inline const std::string kCAMediaTimingFunctionLinear = "linear";
inline const std::string kCAMediaTimingFunctionEaseIn = "easeIn";
inline const std::string kCAMediaTimingFunctionEaseOut = "easeOut";
inline const std::string kCAMediaTimingFunctionEaseInEaseOut = "easeInEaseOut";
inline const std::string kCAMediaTimingFunctionDefault = "default";

// A timing curve: a cubic Bézier from (0, 0) to (1, 1) through two control points, mapping the
// share of time gone to the share of the change shown.
class CAMediaTimingFunction : public NSObject {
    MAC_OBJECT(CAMediaTimingFunction)
public:
    // One of the named curves; an unknown name gives the linear one.
    static std::shared_ptr<CAMediaTimingFunction> functionWithName(const std::string& name);
    static std::shared_ptr<CAMediaTimingFunction> make(CGFloat c1x, CGFloat c1y, CGFloat c2x, CGFloat c2y);
    // The share of the change at a share of time (both from 0 to 1).
    CGFloat valueAt(CGFloat time) const;

private:
    CAMediaTimingFunction(CGFloat c1x, CGFloat c1y, CGFloat c2x, CGFloat c2y) : c1x_(c1x), c1y_(c1y), c2x_(c2x), c2y_(c2y) {}
    CGFloat c1x_, c1y_, c2x_, c2y_;
};

// What an animation tells its delegate, on the main loop: it stopped, having run its whole time
// (finished) or having been removed from its layer before that.
class CAAnimationDelegate {
public:
    virtual ~CAAnimationDelegate() = default;
    virtual void animationDidStop(const std::shared_ptr<CAAnimation>&, bool /*finished*/) {}
};

// An animation a layer runs on virtual time: it starts when added to a layer and reads its progress
// from the platform clock whenever the layer is drawn. The object is attached as it is (not copied),
// so a delegate can compare what it is told about with a layer's animationForKey; change an
// animation before adding it. The delegate is held weakly, as every delegate of this platform.
class CAAnimation : public NSObject {
    MAC_OBJECT(CAAnimation)
public:
    // Seconds of one run; 0 stands for Core Animation's default of 0.25.
    double duration() const { return duration_; }
    void setDuration(double seconds) { duration_ = seconds; }
    // Runs after the first (a value that is not positive means one run; infinity, for ever).
    float repeatCount() const { return repeatCount_; }
    void setRepeatCount(float count) { repeatCount_ = count; }
    bool isRemovedOnCompletion() const { return removedOnCompletion_; }
    void setRemovedOnCompletion(bool removed) { removedOnCompletion_ = removed; }
    const std::string& fillMode() const { return fillMode_; }
    void setFillMode(const std::string& mode) { fillMode_ = mode; }
    // None: linear.
    const std::shared_ptr<CAMediaTimingFunction>& timingFunction() const { return timingFunction_; }
    void setTimingFunction(std::shared_ptr<CAMediaTimingFunction> function) { timingFunction_ = std::move(function); }
    std::shared_ptr<CAAnimationDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<CAAnimationDelegate>& delegate) { delegate_ = delegate; }

    // The length of one run, and of all runs (infinite for ever).
    double runLength() const;
    double activeLength() const;
    // The share of the change shown `elapsed` seconds after the start (timing applied), or none
    // when the animation has no effect then (before its start or after its end without a fill).
    std::optional<CGFloat> progressAt(double elapsed) const;

protected:
    CAAnimation() = default;

private:
    double duration_ = 0;
    float repeatCount_ = 0;
    bool removedOnCompletion_ = true;
    std::string fillMode_ = kCAFillModeRemoved;
    std::shared_ptr<CAMediaTimingFunction> timingFunction_;
    std::weak_ptr<CAAnimationDelegate> delegate_;
};

// An animation of one scalar key path between two values. Key paths a layer animates:
// "opacity", "transform.translation.x", "transform.translation.y" and "transform.rotation.z"
// (also "transform.rotation"); others run their time and change nothing. Values follow Core
// Animation's rules: from and to; from and from + by; to - by and to; from and the shown value;
// the shown value and to; the shown value and that + by, where the shown value is the layer's own
// as the animations added before this one show it.
class CABasicAnimation : public CAAnimation {
    MAC_OBJECT(CABasicAnimation)
public:
    static std::shared_ptr<CABasicAnimation> animationWithKeyPath(const std::string& keyPath);

    const std::string& keyPath() const { return keyPath_; }
    const std::optional<CGFloat>& fromValue() const { return from_; }
    void setFromValue(std::optional<CGFloat> value) { from_ = value; }
    const std::optional<CGFloat>& toValue() const { return to_; }
    void setToValue(std::optional<CGFloat> value) { to_ = value; }
    const std::optional<CGFloat>& byValue() const { return by_; }
    void setByValue(std::optional<CGFloat> value) { by_ = value; }

    // The value shown at a share of the change, over the value shown beneath this animation.
    CGFloat valueAt(CGFloat progress, CGFloat layerValue) const;

protected:
    CABasicAnimation() = default;

private:
    std::string keyPath_;
    std::optional<CGFloat> from_, to_, by_;
};

}  // namespace mac
