/*
 * Gives every event handler the default of passing the event to the next responder. When no next
 * responder exists, the key-down chain ends in noResponderFor.
 */
#include "AppKit/NSResponder.h"

#include "AppKit/NSBeep.h"

namespace mac {

MAC_OBJECT_IMPL(NSResponder, NSObject)

// Each handler hands the event on up the chain.
#define MAC_FORWARD(name)                                   \
    void NSResponder::name(const NSEventRef& event) {       \
        if (auto next = nextResponder()) next->name(event); \
    }

MAC_FORWARD(mouseDown)
MAC_FORWARD(mouseUp)
MAC_FORWARD(mouseDragged)
MAC_FORWARD(rightMouseDown)
MAC_FORWARD(rightMouseUp)
MAC_FORWARD(mouseMoved)
MAC_FORWARD(mouseEntered)
MAC_FORWARD(mouseExited)
MAC_FORWARD(scrollWheel)
MAC_FORWARD(flagsChanged)
#undef MAC_FORWARD

void NSResponder::keyDown(const NSEventRef& event) {
    if (auto next = nextResponder()) return next->keyDown(event);
    // Only keyDown falls through to noResponderFor, which beeps only for key-down events; the
    // other handlers simply stop at the end of the chain.
    noResponderFor(event);
}

void NSResponder::keyUp(const NSEventRef& event) {
    if (auto next = nextResponder()) next->keyUp(event);
}

void NSResponder::noResponderFor(const NSEventRef& event) {
    if (event && event->type() == NSEventTypeKeyDown) NSBeep();
}

}  // namespace mac
