#include "AppKit/NSEvent.h"

#include "AppKit/NSEventRouter.h"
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
        case T::scrollWheel: return NSEventTypeScrollWheel;
    }
    return NSEventTypeKeyDown;
}
}  // namespace

NSEventRef NSEvent::make(const sim::InputEvent& input) { return alloc<NSEvent>(typeOf(input.type), input); }

NSEventRef NSEvent::keyEvent(NSEventType type, std::uint16_t keyCode, std::uint64_t modifierFlags, bool isARepeat) {
    sim::InputEvent input;
    input.type = type == NSEventTypeKeyUp ? sim::InputEvent::Type::keyUp
                                          : (type == NSEventTypeFlagsChanged ? sim::InputEvent::Type::flagsChanged : sim::InputEvent::Type::keyDown);
    input.keyCode = keyCode;
    input.modifierFlags = modifierFlags;
    input.isARepeat = isARepeat;
    return make(input);
}

std::uint64_t NSEvent::currentModifierFlags() {
    return sim::Machine::shared().currentModifierFlags() & NSEventModifierFlagDeviceIndependentFlagsMask;
}

ObjectRef NSEvent::addLocalMonitorForEvents(std::uint64_t mask, LocalEventHandler handler) {
    return NSEventRouter::shared().addLocalMonitor(mask, std::move(handler));
}

ObjectRef NSEvent::addGlobalMonitorForEvents(std::uint64_t mask, GlobalEventHandler handler) {
    return NSEventRouter::shared().addGlobalMonitor(mask, std::move(handler));
}

void NSEvent::removeMonitor(const ObjectRef& token) { NSEventRouter::shared().removeMonitor(token); }

CGPoint NSEvent::locationInWindow() const { return CGFlip(input_.location); }

}  // namespace mac
