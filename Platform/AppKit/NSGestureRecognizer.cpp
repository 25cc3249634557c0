#include "AppKit/NSGestureRecognizer.h"

#include <cmath>

#include "AppKit/NSView.h"
#include "Dispatch/Clock.h"
#include "Dispatch/RunLoop.h"

namespace mac {

MAC_OBJECT_IMPL(NSGestureRecognizer, NSObject)
MAC_OBJECT_IMPL(NSClickGestureRecognizer, NSGestureRecognizer)
MAC_OBJECT_IMPL(NSPanGestureRecognizer, NSGestureRecognizer)
MAC_OBJECT_IMPL(NSPressGestureRecognizer, NSGestureRecognizer)

namespace {
// How far the pointer may wander before a click or press is no longer one.
constexpr CGFloat kSlop = 4;

bool movedAway(CGPoint from, CGPoint to) { return std::hypot(to.x - from.x, to.y - from.y) > kSlop; }
}  // namespace

CGPoint NSGestureRecognizer::locationInView(const NSView* view) const {
    return view ? view->convertPointFromView(location_, nullptr) : location_;
}

void NSGestureRecognizer::mouseDown(const NSEventRef& event) { track(event); }
void NSGestureRecognizer::mouseDragged(const NSEventRef& event) { track(event); }
void NSGestureRecognizer::mouseUp(const NSEventRef& event) { track(event); }

void NSGestureRecognizer::setState(NSGestureRecognizerState state) {
    bool starts = state == NSGestureRecognizerState::began || (state == NSGestureRecognizerState::ended && state_ == NSGestureRecognizerState::possible);
    if (starts)
        if (auto d = delegate(); d && !d->gestureRecognizerShouldBegin(*this)) state = NSGestureRecognizerState::failed;
    state_ = state;
    bool acts = state == NSGestureRecognizerState::began || state == NSGestureRecognizerState::changed || state == NSGestureRecognizerState::ended;
    if (acts)
        if (auto t = target()) t->performSelector(action_, Value(std::static_pointer_cast<NSObject>(shared_from_this())));
}

void NSClickGestureRecognizer::mouseDown(const NSEventRef& event) {
    reset();
    track(event);
    start_ = windowLocation();
}

void NSClickGestureRecognizer::mouseDragged(const NSEventRef& event) {
    track(event);
    if (state() == NSGestureRecognizerState::possible && movedAway(start_, windowLocation())) setState(NSGestureRecognizerState::failed);
}

void NSClickGestureRecognizer::mouseUp(const NSEventRef& event) {
    track(event);
    if (state() != NSGestureRecognizerState::possible) return;
    auto v = view();
    bool over = v && v->mouseInRect(v->convertPointFromView(windowLocation(), nullptr), v->bounds());
    setState(over && !movedAway(start_, windowLocation()) ? NSGestureRecognizerState::ended : NSGestureRecognizerState::failed);
}

CGPoint NSPanGestureRecognizer::translationInView(const NSView* view) const {
    CGPoint a = view ? view->convertPointFromView(start_, nullptr) : start_, b = locationInView(view);
    return {b.x - a.x, b.y - a.y};
}

void NSPanGestureRecognizer::mouseDown(const NSEventRef& event) {
    reset();
    track(event);
    start_ = windowLocation();
}

void NSPanGestureRecognizer::mouseDragged(const NSEventRef& event) {
    track(event);
    if (state() == NSGestureRecognizerState::possible) {
        if (movedAway(start_, windowLocation())) setState(NSGestureRecognizerState::began);
    } else if (state() == NSGestureRecognizerState::began || state() == NSGestureRecognizerState::changed) {
        setState(NSGestureRecognizerState::changed);
    }
}

void NSPanGestureRecognizer::mouseUp(const NSEventRef& event) {
    track(event);
    if (state() == NSGestureRecognizerState::began || state() == NSGestureRecognizerState::changed) {
        setState(NSGestureRecognizerState::ended);
    } else if (state() == NSGestureRecognizerState::possible) {
        setState(NSGestureRecognizerState::failed);
    }
}

void NSPressGestureRecognizer::setMinimumPressDuration(double seconds) {
    if (std::isfinite(seconds) && seconds >= 0) minimumPressDuration_ = seconds;
}

void NSPressGestureRecognizer::mouseDown(const NSEventRef& event) {
    reset();
    track(event);
    start_ = windowLocation();
    RunLoop::main().cancel(timer_);
    std::weak_ptr<NSPressGestureRecognizer> weak = std::static_pointer_cast<NSPressGestureRecognizer>(shared_from_this());
    timer_ = RunLoop::main().performAt(Clock::monotonic() + minimumPressDuration_, [weak] {
        if (auto me = weak.lock(); me && me->state() == NSGestureRecognizerState::possible) me->setState(NSGestureRecognizerState::began);
    });
}

void NSPressGestureRecognizer::mouseDragged(const NSEventRef& event) {
    track(event);
    if (state() == NSGestureRecognizerState::possible && movedAway(start_, windowLocation())) {
        RunLoop::main().cancel(timer_);
        setState(NSGestureRecognizerState::failed);
    } else if (state() == NSGestureRecognizerState::began || state() == NSGestureRecognizerState::changed) {
        setState(NSGestureRecognizerState::changed);
    }
}

void NSPressGestureRecognizer::mouseUp(const NSEventRef& event) {
    track(event);
    RunLoop::main().cancel(timer_);
    if (state() == NSGestureRecognizerState::began || state() == NSGestureRecognizerState::changed) {
        setState(NSGestureRecognizerState::ended);
    } else if (state() == NSGestureRecognizerState::possible) {
        setState(NSGestureRecognizerState::failed);
    }
}

}  // namespace mac
