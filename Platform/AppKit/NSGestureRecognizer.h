#pragma once

#include <cstdint>
#include <memory>

#include "AppKit/NSEvent.h"
#include "CoreGraphics/CGGeometry.h"
#include "ObjC/NSObject.h"

namespace mac {

class NSView;
class NSGestureRecognizer;

enum class NSGestureRecognizerState : std::int64_t { possible = 0, began = 1, changed = 2, ended = 3, cancelled = 4, failed = 5 };

class NSGestureRecognizerDelegate {
public:
    virtual ~NSGestureRecognizerDelegate() = default;
    virtual bool gestureRecognizerShouldBegin(NSGestureRecognizer&) { return true; }
};

// Recognises a gesture from the primary-button mouse events its window hands it (those over its
// view or a subview, before the view gets them; the view still gets them) and performs its action
// on its target, with itself as argument, when the gesture is recognised or changes. The target
// is held weakly. Main thread only.
class NSGestureRecognizer : public NSObject {
    MAC_OBJECT(NSGestureRecognizer)
public:
    std::shared_ptr<NSObject> target() const { return target_.lock(); }
    const SEL& action() const { return action_; }
    void setTarget(const std::shared_ptr<NSObject>& target) { target_ = target; }
    void setAction(const SEL& action) { action_ = action; }
    std::shared_ptr<NSView> view() const { return view_.lock(); }
    void setView(const std::shared_ptr<NSView>& view) { view_ = view; }
    std::shared_ptr<NSGestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<NSGestureRecognizerDelegate>& delegate) { delegate_ = delegate; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    NSGestureRecognizerState state() const { return state_; }
    // Where the last event was, in the view's space (nil: the window's).
    CGPoint locationInView(const NSView* view) const;

    // The window's hand-off of the primary button's events.
    virtual void mouseDown(const NSEventRef& event);
    virtual void mouseDragged(const NSEventRef& event);
    virtual void mouseUp(const NSEventRef& event);

protected:
    NSGestureRecognizer() = default;
    template <class T>
    static std::shared_ptr<T> makeRecognizer(const std::shared_ptr<NSObject>& target, const SEL& action) {
        auto r = alloc<T>();
        r->target_ = target;
        r->action_ = action;
        return r;
    }
    // Moves to a state; began, changed and ended perform the action. A recognition the delegate
    // refuses fails instead.
    void setState(NSGestureRecognizerState state);
    void reset() { state_ = NSGestureRecognizerState::possible; }
    CGPoint windowLocation() const { return location_; }
    void track(const NSEventRef& event) { location_ = event->locationInWindow(); }
    bool isTracking() const { return state_ == NSGestureRecognizerState::possible || state_ == NSGestureRecognizerState::began || state_ == NSGestureRecognizerState::changed; }

private:
    std::weak_ptr<NSObject> target_;
    SEL action_;
    std::weak_ptr<NSView> view_;
    std::weak_ptr<NSGestureRecognizerDelegate> delegate_;
    bool enabled_ = true;
    NSGestureRecognizerState state_ = NSGestureRecognizerState::possible;
    CGPoint location_;
};

// A click: the button goes down and up over the view without moving away.
class NSClickGestureRecognizer : public NSGestureRecognizer {
    MAC_OBJECT(NSClickGestureRecognizer)
public:
    static std::shared_ptr<NSClickGestureRecognizer> make(const std::shared_ptr<NSObject>& target, const SEL& action) {
        return makeRecognizer<NSClickGestureRecognizer>(target, action);
    }
    void mouseDown(const NSEventRef& event) override;
    void mouseDragged(const NSEventRef& event) override;
    void mouseUp(const NSEventRef& event) override;

private:
    NSClickGestureRecognizer() = default;
    CGPoint start_;
};

// A drag: begins once the pointer moves with the button down, changes with every move, ends on release.
class NSPanGestureRecognizer : public NSGestureRecognizer {
    MAC_OBJECT(NSPanGestureRecognizer)
public:
    static std::shared_ptr<NSPanGestureRecognizer> make(const std::shared_ptr<NSObject>& target, const SEL& action) {
        return makeRecognizer<NSPanGestureRecognizer>(target, action);
    }
    // How far the pointer moved since the button went down, in the view's space.
    CGPoint translationInView(const NSView* view) const;
    void mouseDown(const NSEventRef& event) override;
    void mouseDragged(const NSEventRef& event) override;
    void mouseUp(const NSEventRef& event) override;

private:
    NSPanGestureRecognizer() = default;
    CGPoint start_;
};

// A press: the button held down for minimumPressDuration seconds without moving away.
class NSPressGestureRecognizer : public NSGestureRecognizer {
    MAC_OBJECT(NSPressGestureRecognizer)
public:
    static std::shared_ptr<NSPressGestureRecognizer> make(const std::shared_ptr<NSObject>& target, const SEL& action) {
        return makeRecognizer<NSPressGestureRecognizer>(target, action);
    }
    double minimumPressDuration() const { return minimumPressDuration_; }
    void setMinimumPressDuration(double seconds);
    void mouseDown(const NSEventRef& event) override;
    void mouseDragged(const NSEventRef& event) override;
    void mouseUp(const NSEventRef& event) override;

private:
    NSPressGestureRecognizer() = default;
    double minimumPressDuration_ = 0.5;
    CGPoint start_;
    std::uint64_t timer_ = 0;
};

}  // namespace mac
