#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CoreGraphics/CGGeometry.h"
#include "ObjC/NSObject.h"
#include "Sim/InputEvent.h"

namespace mac {

class NSWindow;
class NSTrackingArea;

enum NSEventType : std::uint64_t {
    NSEventTypeLeftMouseDown = 1,
    NSEventTypeLeftMouseUp = 2,
    NSEventTypeRightMouseDown = 3,
    NSEventTypeRightMouseUp = 4,
    NSEventTypeMouseMoved = 5,
    NSEventTypeLeftMouseDragged = 6,
    NSEventTypeMouseEntered = 8,
    NSEventTypeMouseExited = 9,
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

// The characters AppKit gives keys that type nothing of their own, and some control characters:
// what menu items hold as key equivalents for those keys. F2 to F35 follow F1 in order.
enum : char16_t {
    NSEnterCharacter = 0x0003,
    NSBackspaceCharacter = 0x0008,
    NSTabCharacter = 0x0009,
    NSCarriageReturnCharacter = 0x000D,
    NSDeleteCharacter = 0x007F,
    NSUpArrowFunctionKey = 0xF700,
    NSDownArrowFunctionKey = 0xF701,
    NSLeftArrowFunctionKey = 0xF702,
    NSRightArrowFunctionKey = 0xF703,
    NSF1FunctionKey = 0xF704,
    NSDeleteFunctionKey = 0xF728,
    NSHomeFunctionKey = 0xF729,
    NSEndFunctionKey = 0xF72B,
    NSPageUpFunctionKey = 0xF72C,
    NSPageDownFunctionKey = 0xF72D,
    NSClearLineFunctionKey = 0xF739,
    NSHelpFunctionKey = 0xF746,
};

class NSEvent;
using NSEventRef = std::shared_ptr<NSEvent>;
// A local monitor's handler: the event to hand on, or empty to swallow it.
using LocalEventHandler = std::function<NSEventRef(const NSEventRef&)>;
using GlobalEventHandler = std::function<void(const NSEventRef&)>;

// An input event as AppKit hands it out. Mouse events know their window (the window-server window
// under the pointer) and give their location in that window's space when it is one of this
// application's windows, else in screen space (AppKit's, y up).
class NSEvent : public NSObject {
    MAC_OBJECT(NSEvent)
public:
    static NSEventRef make(const sim::InputEvent& input);
    static NSEventRef keyEvent(NSEventType type, std::uint16_t keyCode, std::uint64_t modifierFlags, bool isARepeat = false);
    // A mouse event at a point of the window's space (mouseEventWithType:location:...).
    static NSEventRef mouseEvent(NSEventType type, CGPoint locationInWindow, std::uint64_t modifierFlags, std::int64_t windowNumber, int clickCount = 1);
    // A wheel event at a point of the window's space: line deltas from a wheel, point deltas from a trackpad.
    static NSEventRef scrollEvent(CGPoint locationInWindow, std::int64_t windowNumber, double deltaX, double deltaY, bool preciseDeltas);
    // The entered and exited events a tracking area sends its owner.
    static NSEventRef enterExitEvent(NSEventType type, CGPoint locationInWindow, std::int64_t windowNumber,
                                     const std::shared_ptr<NSTrackingArea>& area);

    NSEventType type() const { return type_; }
    std::uint16_t keyCode() const { return input_.keyCode; }
    std::uint64_t modifierFlags() const { return input_.modifierFlags; }
    bool isARepeat() const { return input_.isARepeat; }
    // The text a key event types through the current keyboard layout, with and without the
    // modifier keys; empty for other events and keys that type nothing.
    std::string characters() const;
    std::string charactersIgnoringModifiers() const;
    CGPoint locationInWindow() const;
    std::int64_t windowNumber() const { return input_.windowNumber.value_or(0); }
    std::shared_ptr<NSWindow> window() const;
    int clickCount() const { return input_.clickCount; }
    // How far a move or drag went since the last pointer event, in points (deltaY grows downwards).
    double deltaX() const { return input_.deltaX; }
    double deltaY() const { return input_.deltaY; }
    double scrollingDeltaX() const { return input_.deltaX; }
    double scrollingDeltaY() const { return input_.deltaY; }
    bool hasPreciseScrollingDeltas() const { return input_.preciseDeltas; }
    std::shared_ptr<NSTrackingArea> trackingArea() const { return trackingArea_; }
    const sim::InputEvent& input() const { return input_; }

    // The modifier keys held now, device-independent bits only (an event's own flags also carry the
    // keyboard's device bits), and the pointer's place in screen coordinates (y up).
    static std::uint64_t currentModifierFlags();
    static CGPoint mouseLocation();

    // Monitors: local ones see events sent to this application and may replace or swallow them;
    // global ones see copies of events sent to other applications. Tokens are opaque objects.
    static ObjectRef addLocalMonitorForEvents(std::uint64_t mask, LocalEventHandler handler);
    static ObjectRef addGlobalMonitorForEvents(std::uint64_t mask, GlobalEventHandler handler);
    static void removeMonitor(const ObjectRef& token);

private:
    NSEvent(NSEventType type, const sim::InputEvent& input) : type_(type), input_(input) {}
    NSEventType type_;
    sim::InputEvent input_;
    std::optional<CGPoint> windowLocation_;  // given by the maker, for events made in code
    std::shared_ptr<NSTrackingArea> trackingArea_;
};

}  // namespace mac
