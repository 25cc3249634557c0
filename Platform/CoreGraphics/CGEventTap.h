#pragma once

#include <cstdint>
#include <memory>

#include "CoreGraphics/CGEvent.h"
#include "Dispatch/RunLoop.h"
#include "Sim/InputEvent.h"

namespace mac {

enum CGEventTapPlacement : std::uint32_t { kCGHeadInsertEventTap = 0, kCGTailAppendEventTap = 1 };
enum CGEventTapOptions : std::uint32_t { kCGEventTapOptionDefault = 0, kCGEventTapOptionListenOnly = 1 };

struct OpaqueCGEventTapProxy;
using CGEventTapProxy = OpaqueCGEventTapProxy*;
// Gets each tapped event and gives the event to pass on (the same, a changed one) or none to
// swallow it. A listen-only tap's answer is not used.
using CGEventTapCallBack = CGEventRef (*)(CGEventTapProxy proxy, CGEventType type, CGEventRef event, void* userInfo);

// The port of an event tap. The tap exists for as long as the port does and is valid.
class CFMachPort;
using CFMachPortRef = std::shared_ptr<CFMachPort>;
using CFRunLoopSourceRef = std::shared_ptr<RunLoopSource>;

// Creates an enabled tap on this process's behalf. Like macOS, absent unless the process is trusted
// for Accessibility (the machine's permission), and absent without a callback or events of interest.
// The callback runs on the main thread, from the tap's run-loop source: a tap whose source is on no
// run loop cannot answer, and the system disables it by timeout at its first event.
CFMachPortRef CGEventTapCreate(CGEventTapLocation tap, CGEventTapPlacement place, CGEventTapOptions options, CGEventMask eventsOfInterest,
                               CGEventTapCallBack callback, void* userInfo);
void CGEventTapEnable(const CFMachPortRef& tap, bool enable);
bool CGEventTapIsEnabled(const CFMachPortRef& tap);
// Ends the tap for good.
void CFMachPortInvalidate(const CFMachPortRef& port);
bool CFMachPortIsValid(const CFMachPortRef& port);
// The port's source, one per port, to add to the run loop the callback should run on. The order is
// accepted and not used.
CFRunLoopSourceRef CFMachPortCreateRunLoopSource(std::nullptr_t allocator, const CFMachPortRef& port, long order);

// The input router's second stage, on the main thread: runs this process's enabled taps that want
// the event, in the system's order. False when a tap swallowed it; a tap may change it on the way.
// When a tap cannot answer in time (its source is on no run loop, or the machine times it out),
// the system disables it, the event passes, and the callback hears kCGEventTapDisabledByTimeout
// through its source.
bool RouteEventTaps(sim::InputEvent& event);

}  // namespace mac
