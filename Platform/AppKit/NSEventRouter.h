#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "AppKit/NSEvent.h"

namespace mac {

// Carries the machine's injected input to this process on the main run loop (in every mode, so
// modal runs hear it too), along the one route macOS takes:
//   1. Carbon hot keys (Carbon/EventHotKeys.h): a key press of a combination some program holds as
//      a hot key ends here, and its handlers run;
//   2. event taps (CoreGraphics/CGEventTap.h), in the system's order: a tap may change the event
//      or swallow it;
//   3. when this application is the target (for keys the frontmost one, for pointer events the
//      owner of the window under the pointer), its local monitors, which may change or swallow it,
//      then the application itself; otherwise the global monitors, which only watch. A mouse-down
//      brings its window's application forward before that application's windows get it, and
//      after the global monitors of the others saw it.
// The pointer observer hears every pointer event first, whatever becomes of it.
class NSEventRouter {
public:
    static NSEventRouter& shared();

    // Where events for this application go after its local monitors: the application object,
    // which sets it when it is made (after a machine reset too).
    void setApplicationSink(std::function<void(const NSEventRef&)> sink);
    // Hears every pointer event of the machine, whichever application it goes to (tracking areas
    // follow the pointer over inactive applications too).
    void setPointerObserver(std::function<void(const sim::InputEvent&)> observer);

    ObjectRef addLocalMonitor(std::uint64_t mask, LocalEventHandler handler);
    ObjectRef addGlobalMonitor(std::uint64_t mask, GlobalEventHandler handler);
    void removeMonitor(const ObjectRef& token);
    std::size_t monitorCount() const;

    // `bringForward`: what a mouse-down does to the window server (Sim/Machine.h), applied in the
    // order the receiving application sees it; empty for other events.
    void route(const sim::InputEvent& input, const sim::InputEffect& bringForward = nullptr);

private:
    NSEventRouter();
    struct Monitor {
        ObjectRef token;
        std::uint64_t mask;
        LocalEventHandler local;
        GlobalEventHandler global;
    };
    void reset();

    mutable std::mutex mutex_;
    std::vector<Monitor> monitors_;
    std::function<void(const NSEventRef&)> sink_;
    std::function<void(const sim::InputEvent&)> pointerObserver_;
};

}  // namespace mac
