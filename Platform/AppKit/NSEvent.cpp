/*
 * Wraps simulated input events as NSEvent objects, and makes key, mouse, scroll and enter/exit
 * events in code by filling an InputEvent. Key text comes from the current ASCII-capable keyboard
 * layout through UCKeyTranslate. A location comes from an explicit window point when one was
 * given, else from the flipped screen point converted into the event's window. Monitor calls go to
 * the shared NSEventRouter.
 */
#include "AppKit/NSEvent.h"

#include "AppKit/NSEventRouter.h"
#include "AppKit/NSTrackingArea.h"
#include "AppKit/NSWindow.h"
#include "Carbon/TextInputSources.h"
#include "Foundation/UnicodeText.h"
#include "Sim/Machine.h"

namespace mac {

MAC_OBJECT_IMPL(NSEvent, NSObject)

namespace {
NSEventType typeOf(sim::InputEvent::Type type) {
    using T = sim::InputEvent::Type;
    switch (type) {
        case T::keyDown: return NSEventTypeKeyDown;
        case T::keyUp: return NSEventTypeKeyUp;
        case T::flagsChanged: return NSEventTypeFlagsChanged;
        case T::leftMouseDown: return NSEventTypeLeftMouseDown;
        case T::leftMouseUp: return NSEventTypeLeftMouseUp;
        case T::rightMouseDown: return NSEventTypeRightMouseDown;
        case T::rightMouseUp: return NSEventTypeRightMouseUp;
        case T::mouseMoved: return NSEventTypeMouseMoved;
        case T::leftMouseDragged: return NSEventTypeLeftMouseDragged;
        case T::scrollWheel: return NSEventTypeScrollWheel;
    }
    // Reached only for values outside the enumerators; such input is treated as a key down.
    return NSEventTypeKeyDown;
}

std::string typed(const sim::InputEvent& input, bool withModifiers) {
    // Flags-changed and mouse events type nothing.
    if (input.type != sim::InputEvent::Type::keyDown && input.type != sim::InputEvent::Type::keyUp) return {};
    const UCKeyboardLayout* layout = TISGetInputSourceProperty(TISCopyCurrentASCIICapableKeyboardLayoutInputSource(), kTISPropertyUnicodeKeyLayoutData);
    if (!layout) return {};
    std::uint32_t state = 0;
    // Only shift, caps lock and option reach the layout's modifier state; control and command do
    // not change the text.
    if (withModifiers) {
        if (input.modifierFlags & NSEventModifierFlagShift) state |= 0x02;
        if (input.modifierFlags & NSEventModifierFlagCapsLock) state |= 0x04;
        if (input.modifierFlags & NSEventModifierFlagOption) state |= 0x08;
    }
    std::uint32_t dead = 0;
    UniChar units[8];
    UniCharCount length = 0;
    // Dead keys are not held for a following key: their own character comes back. Dead-key state
    // starts at zero on each call, so each event is translated on its own. A failed translation
    // gives empty text.
    if (UCKeyTranslate(layout, input.keyCode, kUCKeyActionDisplay, state, LMGetKbdType(), kUCKeyTranslateNoDeadKeysMask, &dead, 8, &length, units) != noErr)
        return {};
    return StringFromUTF16(std::u16string(units, units + length));
}

sim::InputEvent::Type inputTypeOf(NSEventType type) {
    using T = sim::InputEvent::Type;
    switch (type) {
        case NSEventTypeLeftMouseUp: return T::leftMouseUp;
        case NSEventTypeRightMouseDown: return T::rightMouseDown;
        case NSEventTypeRightMouseUp: return T::rightMouseUp;
        case NSEventTypeLeftMouseDragged: return T::leftMouseDragged;
        case NSEventTypeScrollWheel: return T::scrollWheel;
        case NSEventTypeLeftMouseDown: return T::leftMouseDown;
        // Entered, exited, moved and key types all land here; mouseEvent still keeps the requested
        // type in the event itself.
        default: return T::mouseMoved;
    }
}
}  // namespace

NSEventRef NSEvent::make(const sim::InputEvent& input) { return alloc<NSEvent>(typeOf(input.type), input); }

NSEventRef NSEvent::keyEvent(NSEventType type, std::uint16_t keyCode, std::uint64_t modifierFlags, bool isARepeat) {
    sim::InputEvent input;
    // Any type but key up or flags changed becomes a key down.
    input.type = type == NSEventTypeKeyUp ? sim::InputEvent::Type::keyUp
                                          : (type == NSEventTypeFlagsChanged ? sim::InputEvent::Type::flagsChanged : sim::InputEvent::Type::keyDown);
    input.keyCode = keyCode;
    input.modifierFlags = modifierFlags;
    input.isARepeat = isARepeat;
    return make(input);
}

NSEventRef NSEvent::mouseEvent(NSEventType type, CGPoint locationInWindow, std::uint64_t modifierFlags, std::int64_t windowNumber, int clickCount) {
    sim::InputEvent input;
    input.type = inputTypeOf(type);
    input.modifierFlags = modifierFlags;
    input.clickCount = clickCount;
    // A zero or negative number leaves the event without a window.
    if (windowNumber > 0) input.windowNumber = static_cast<std::uint32_t>(windowNumber);
    // Built directly rather than through make, so the given type is kept even where the input type
    // is only mouseMoved.
    auto event = alloc<NSEvent>(type, input);
    event->windowLocation_ = locationInWindow;
    return event;
}

NSEventRef NSEvent::scrollEvent(CGPoint locationInWindow, std::int64_t windowNumber, double deltaX, double deltaY, bool preciseDeltas) {
    // Scroll events carry no modifiers and a click count of 0.
    auto event = mouseEvent(NSEventTypeScrollWheel, locationInWindow, 0, windowNumber, 0);
    event->input_.deltaX = deltaX;
    event->input_.deltaY = deltaY;
    event->input_.preciseDeltas = preciseDeltas;
    return event;
}

NSEventRef NSEvent::enterExitEvent(NSEventType type, CGPoint locationInWindow, std::int64_t windowNumber, const std::shared_ptr<NSTrackingArea>& area) {
    auto event = mouseEvent(type, locationInWindow, 0, windowNumber, 0);
    event->type_ = type;
    event->trackingArea_ = area;
    return event;
}

std::string NSEvent::characters() const { return typed(input_, true); }

std::string NSEvent::charactersIgnoringModifiers() const { return typed(input_, false); }

CGPoint NSEvent::locationInWindow() const {
    // A point given by the maker wins. Otherwise the input's screen point is flipped to y-up and,
    // when a window is found, converted into that window's space.
    if (windowLocation_) return *windowLocation_;
    CGPoint screen = CGFlip(input_.location);
    if (auto w = window()) return w->convertPointFromScreen(screen);
    return screen;
}

// An event without a window number has no window.
std::shared_ptr<NSWindow> NSEvent::window() const { return input_.windowNumber ? NSWindow::withWindowNumber(*input_.windowNumber) : nullptr; }

std::uint64_t NSEvent::currentModifierFlags() {
    // Keeps only bits 16–31, dropping the device-dependent low bits.
    return sim::Machine::shared().currentModifierFlags() & NSEventModifierFlagDeviceIndependentFlagsMask;
}

CGPoint NSEvent::mouseLocation() { return CGFlip(sim::Machine::shared().windowServer().pointerLocation()); }

ObjectRef NSEvent::addLocalMonitorForEvents(std::uint64_t mask, LocalEventHandler handler) {
    return NSEventRouter::shared().addLocalMonitor(mask, std::move(handler));
}

ObjectRef NSEvent::addGlobalMonitorForEvents(std::uint64_t mask, GlobalEventHandler handler) {
    return NSEventRouter::shared().addGlobalMonitor(mask, std::move(handler));
}

void NSEvent::removeMonitor(const ObjectRef& token) { NSEventRouter::shared().removeMonitor(token); }

}  // namespace mac
