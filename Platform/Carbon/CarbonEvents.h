#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "Carbon/MacTypes.h"

namespace mac {

using EventClass = OSType;
using EventKind = std::uint32_t;
using EventParamName = OSType;
using EventParamType = OSType;
using ItemCount = unsigned long;
using ByteCount = unsigned long;

inline constexpr EventClass kEventClassKeyboard = FourCharCodeOf("keyb");
enum : EventKind { kEventHotKeyPressed = 5, kEventHotKeyReleased = 6 };
inline constexpr EventParamName kEventParamDirectObject = FourCharCodeOf("----");
inline constexpr EventParamType typeEventHotKeyID = FourCharCodeOf("hkid");

// The Carbon Event Manager's statuses.
inline constexpr OSStatus eventInternalErr = -9868;
inline constexpr OSStatus eventParameterNotFoundErr = -9870;
inline constexpr OSStatus eventNotHandledErr = -9874;
inline constexpr OSStatus eventHotKeyExistsErr = -9878;
inline constexpr OSStatus eventHotKeyInvalidErr = -9879;
inline constexpr OSStatus errAECoercionFail = -1700;

struct EventTypeSpec {
    EventClass eventClass;
    EventKind eventKind;
};

// Names one hot key: the registering program's signature and its own number for it.
struct EventHotKeyID {
    OSType signature;
    std::uint32_t id;
};

// An event as handlers see it, valid while they run: its class and kind and, for hot-key events,
// the hot key's identifier as the direct object.
struct OpaqueEventRef {
    EventClass eventClass = 0;
    EventKind eventKind = 0;
    std::optional<EventHotKeyID> hotKeyID;
};
using EventRef = OpaqueEventRef*;

// Where events are sent. The dispatcher and application targets live as long as the process.
struct OpaqueEventTargetRef;
using EventTargetRef = OpaqueEventTargetRef*;
EventTargetRef GetEventDispatcherTarget();
EventTargetRef GetApplicationEventTarget();

struct OpaqueEventHandlerCallRef;
using EventHandlerCallRef = OpaqueEventHandlerCallRef*;
using EventHandlerProcPtr = OSStatus (*)(EventHandlerCallRef nextHandler, EventRef event, void* userData);
using EventHandlerUPP = EventHandlerProcPtr;

struct OpaqueEventHandlerRef;
using EventHandlerRef = std::shared_ptr<OpaqueEventHandlerRef>;

// Installs a handler on a target for the listed event types; the most recently installed handler
// hears an event first. paramErr without a target, handler, types or place for the reference.
OSStatus InstallEventHandler(EventTargetRef target, EventHandlerUPP handler, ItemCount numTypes, const EventTypeSpec* list, void* userData,
                             EventHandlerRef* outRef);
// paramErr for a handler that is not installed.
OSStatus RemoveEventHandler(const EventHandlerRef& handler);

EventClass GetEventClass(EventRef event);
EventKind GetEventKind(EventRef event);
// Reads a parameter into `outData`: eventParameterNotFoundErr when the event has none of that name,
// errAECoercionFail when it cannot be read as `desiredType`, paramErr when the buffer is too small.
OSStatus GetEventParameter(EventRef event, EventParamName name, EventParamType desiredType, EventParamType* outActualType,
                           ByteCount bufferSize, ByteCount* outActualSize, void* outData);

// Runs the target's handlers for the event, most recent first, until one answers anything other
// than eventNotHandledErr; that answer, or eventNotHandledErr when none took it. On the main thread.
OSStatus SendEventToEventTarget(EventRef event, EventTargetRef target);

}  // namespace mac
