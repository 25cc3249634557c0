#pragma once

#include <cstdint>
#include <memory>

#include "Carbon/CarbonEvents.h"
#include "Sim/InputEvent.h"

namespace mac {

enum : std::uint32_t { kEventHotKeyNoOptions = 0, kEventHotKeyExclusive = 1 };

struct OpaqueEventHotKeyRef;
using EventHotKeyRef = std::shared_ptr<OpaqueEventHotKeyRef>;

// Registers a system-wide hot key: a virtual key code and Carbon modifier bits (cmdKey, shiftKey,
// optionKey, controlKey; others are not matched on). Its presses and releases are sent to `target`
// as keyboard events of kind kEventHotKeyPressed and kEventHotKeyReleased with `hotKeyID` as their
// direct object. As macOS answers:
// - eventHotKeyExistsErr when another program holds the combination (the system's enabled
//   symbolic hot keys, another application's hot key: the machine's HotKeyTable);
// - eventInternalErr on macOS 15.0 up to, but not including, 15.3 when the only modifiers are
//   Option or Option-Shift, which those releases refuse so that a program cannot watch the keys
//   that type a password's special characters (Option-Space, which types none, stays allowed);
// - paramErr without a target or a place for the reference.
// Registering a combination this process already holds succeeds: each registration hears it.
OSStatus RegisterEventHotKey(std::uint32_t hotKeyCode, std::uint32_t hotKeyModifiers, EventHotKeyID hotKeyID, EventTargetRef target,
                             std::uint32_t options, EventHotKeyRef* outRef);
// eventHotKeyInvalidErr for a hot key that is not registered (never, or no more).
OSStatus UnregisterEventHotKey(const EventHotKeyRef& hotKey);

// The input router's first stage, on the main thread: true when a hot key consumes the event. A
// key-down of a combination this process registered sends the pressed event to each of its
// registrations (an auto-repeat sends nothing), and its key-up the released events; one held by
// another program is consumed without a word to this process.
bool RouteHotKeyEvent(const sim::InputEvent& event);

}  // namespace mac
