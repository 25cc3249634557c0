#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "CoreGraphics/CGGeometry.h"
#include "Sim/InputEvent.h"

namespace mac {

enum CGEventType : std::uint32_t {
    kCGEventNull = 0,
    kCGEventLeftMouseDown = 1,
    kCGEventLeftMouseUp = 2,
    kCGEventRightMouseDown = 3,
    kCGEventRightMouseUp = 4,
    kCGEventMouseMoved = 5,
    kCGEventLeftMouseDragged = 6,
    kCGEventKeyDown = 10,
    kCGEventKeyUp = 11,
    kCGEventFlagsChanged = 12,
    kCGEventScrollWheel = 22,
    // Sent to a tap's callback, not posted: the system disabled the tap.
    kCGEventTapDisabledByTimeout = 0xFFFFFFFE,
    kCGEventTapDisabledByUserInput = 0xFFFFFFFF,
};

// The same bit values as AppKit's modifier flags, plus the keyboard's device-dependent low bits
// (Sim/KeyboardFlags.h): left Option alone reads 0x80120.
using CGEventFlags = std::uint64_t;
enum : CGEventFlags {
    kCGEventFlagMaskNonCoalesced = 0x100,
    kCGEventFlagMaskAlphaShift = 0x10000,
    kCGEventFlagMaskShift = 0x20000,
    kCGEventFlagMaskControl = 0x40000,
    kCGEventFlagMaskAlternate = 0x80000,
    kCGEventFlagMaskCommand = 0x100000,
    kCGEventFlagMaskNumericPad = 0x200000,
    kCGEventFlagMaskHelp = 0x400000,
    kCGEventFlagMaskSecondaryFn = 0x800000,
};

enum CGEventField : std::uint32_t {
    kCGMouseEventNumber = 0,
    kCGMouseEventClickState = 1,
    kCGMouseEventButtonNumber = 3,
    kCGKeyboardEventAutorepeat = 8,
    kCGKeyboardEventKeycode = 9,
};

enum CGMouseButton : std::uint32_t { kCGMouseButtonLeft = 0, kCGMouseButtonRight = 1, kCGMouseButtonCenter = 2 };

// Where an event is posted or tapped: at the HID level, where the keyboard and mouse put events in,
// then the login session, then the session after the window server has annotated them.
enum CGEventTapLocation : std::uint32_t { kCGHIDEventTap = 0, kCGSessionEventTap = 1, kCGAnnotatedSessionEventTap = 2 };

using CGEventMask = std::uint64_t;
constexpr CGEventMask CGEventMaskBit(CGEventType type) { return 1ull << type; }

// A low-level input event; its location is in window-server coordinates.
class CGEvent {
public:
    CGEventType type = kCGEventNull;
    CGEventFlags flags = 0;
    CGPoint location;
    std::uint16_t keyCode = 0;
    bool autorepeat = false;
    CGMouseButton button = kCGMouseButtonLeft;
    std::int64_t clickState = 0;

    // The machine's input as Core Graphics sees it, and back.
    static std::shared_ptr<CGEvent> fromInput(const sim::InputEvent& input);
    // Absent for types that are not input (null, the tap notices).
    std::optional<sim::InputEvent> input() const;
};
using CGEventRef = std::shared_ptr<CGEvent>;

// Event sources are not modelled: every function takes the absent source, as the tool passes it.
struct CGEventSource;
using CGEventSourceRef = std::shared_ptr<CGEventSource>;

// A null event at the pointer's place, with the modifier flags held now.
CGEventRef CGEventCreate(const CGEventSourceRef& source);
CGEventRef CGEventCreateMouseEvent(const CGEventSourceRef& source, CGEventType mouseType, CGPoint mouseCursorPosition,
                                   CGMouseButton mouseButton);
// An empty event reads as a null event at the origin.
CGEventType CGEventGetType(const CGEventRef& event);
CGEventFlags CGEventGetFlags(const CGEventRef& event);
void CGEventSetFlags(const CGEventRef& event, CGEventFlags flags);
CGPoint CGEventGetLocation(const CGEventRef& event);
// 0 for fields the event does not have.
std::int64_t CGEventGetIntegerValueField(const CGEventRef& event, CGEventField field);
// Puts the event into the machine's input as the hardware would, so it travels the whole route
// (hot keys, taps, the applications) like a real press or click. Events that are not input are
// dropped.
void CGEventPost(CGEventTapLocation tap, const CGEventRef& event);

}  // namespace mac
