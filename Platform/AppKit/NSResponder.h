#pragma once

#include <memory>

#include "AppKit/NSEvent.h"
#include "ObjC/NSObject.h"

namespace mac {

// A link of the responder chain. An event a responder does not handle goes to its next responder
// (a view's is its superview, or its view controller; a content view's is its window), which is
// what every default handler here does. The next responder is held weakly.
class NSResponder : public NSObject {
    MAC_OBJECT(NSResponder)
public:
    std::shared_ptr<NSResponder> nextResponder() const { return next_.lock(); }
    void setNextResponder(const std::shared_ptr<NSResponder>& next) { next_ = next; }

    virtual bool acceptsFirstResponder() const { return false; }
    virtual bool becomeFirstResponder() { return true; }
    virtual bool resignFirstResponder() { return true; }

    virtual void mouseDown(const NSEventRef& event);
    virtual void mouseUp(const NSEventRef& event);
    virtual void mouseDragged(const NSEventRef& event);
    virtual void rightMouseDown(const NSEventRef& event);
    virtual void rightMouseUp(const NSEventRef& event);
    virtual void mouseMoved(const NSEventRef& event);
    virtual void mouseEntered(const NSEventRef& event);
    virtual void mouseExited(const NSEventRef& event);
    virtual void scrollWheel(const NSEventRef& event);
    virtual void keyDown(const NSEventRef& event);
    virtual void keyUp(const NSEventRef& event);
    virtual void flagsChanged(const NSEventRef& event);
    // The end of the chain for a key nobody took: the system beeps (NSBeep).
    virtual void noResponderFor(const NSEventRef& event);

protected:
    NSResponder() = default;

private:
    std::weak_ptr<NSResponder> next_;
};

}  // namespace mac
