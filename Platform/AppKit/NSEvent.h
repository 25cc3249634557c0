#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "CoreGraphics/CGGeometry.h"
#include "ObjC/NSObject.h"
#include "Sim/InputEvent.h"

namespace mac {

enum NSEventType : std::uint64_t {
    NSEventTypeLeftMouseDown = 1,
    NSEventTypeLeftMouseUp = 2,
    NSEventTypeRightMouseDown = 3,
    NSEventTypeRightMouseUp = 4,
    NSEventTypeMouseMoved = 5,
    NSEventTypeKeyDown = 10,
    NSEventTypeKeyUp = 11,
    NSEventTypeFlagsChanged = 12,
    NSEventTypeScrollWheel = 22,
};

constexpr std::uint64_t NSEventMaskFromType(NSEventType type) { return 1ull << type; }

enum NSEventModifierFlags : std::uint64_t {
    NSEventModifierFlagCapsLock = 1ull << 16,
    NSEventModifierFlagShift = 1ull << 17,
    NSEventModifierFlagControl = 1ull << 18,
    NSEventModifierFlagOption = 1ull << 19,
    NSEventModifierFlagCommand = 1ull << 20,
    NSEventModifierFlagNumericPad = 1ull << 21,
    NSEventModifierFlagHelp = 1ull << 22,
    NSEventModifierFlagFunction = 1ull << 23,
    NSEventModifierFlagDeviceIndependentFlagsMask = 0xffff0000ull,
};

class NSEvent;
using NSEventRef = std::shared_ptr<NSEvent>;
// A local monitor's handler: the event to hand on, or empty to swallow it.
using LocalEventHandler = std::function<NSEventRef(const NSEventRef&)>;
using GlobalEventHandler = std::function<void(const NSEventRef&)>;

class NSEvent : public NSObject {
    MAC_OBJECT(NSEvent)
public:
    static NSEventRef make(const sim::InputEvent& input);
    static NSEventRef keyEvent(NSEventType type, std::uint16_t keyCode, std::uint64_t modifierFlags, bool isARepeat = false);

    NSEventType type() const { return type_; }
    std::uint16_t keyCode() const { return input_.keyCode; }
    std::uint64_t modifierFlags() const { return input_.modifierFlags; }
    bool isARepeat() const { return input_.isARepeat; }
    // AppKit's global coordinates: no event here belongs to a window of its own.
    CGPoint locationInWindow() const;
    double scrollingDeltaY() const { return input_.deltaY; }
    const sim::InputEvent& input() const { return input_; }

    // The modifier keys held now, device-independent bits only (an event's own flags also carry the
    // keyboard's device bits).
    static std::uint64_t currentModifierFlags();

    // Monitors: local ones see events sent to this application and may replace or swallow them;
    // global ones see copies of events sent to other applications. Tokens are opaque objects.
    static ObjectRef addLocalMonitorForEvents(std::uint64_t mask, LocalEventHandler handler);
    static ObjectRef addGlobalMonitorForEvents(std::uint64_t mask, GlobalEventHandler handler);
    static void removeMonitor(const ObjectRef& token);

private:
    NSEvent(NSEventType type, const sim::InputEvent& input) : type_(type), input_(input) {}
    NSEventType type_;
    sim::InputEvent input_;
};

}  // namespace mac
