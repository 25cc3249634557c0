/*
 * Single routing point for simulated input: the machine hands each event to the router, which
 * replays it on the main run loop. There it passes the pointer observer, hot keys and event taps.
 * Events aimed at this process then go to local monitors and the application sink; events aimed at
 * other processes go to global monitors. One mutex guards the monitor, sink and observer state,
 * and each event reads a snapshot of it.
 */
#include "AppKit/NSEventRouter.h"

#include <algorithm>

#include "Carbon/EventHotKeys.h"
#include "CoreGraphics/CGEventTap.h"
#include "Dispatch/RunLoop.h"
#include "Sim/Machine.h"

namespace mac {

NSEventRouter& NSEventRouter::shared() {
    // Allocated once and never deleted, so the reference stays valid for the rest of the program.
    static NSEventRouter* router = new NSEventRouter();
    return *router;
}

NSEventRouter::NSEventRouter() {
    auto& machine = sim::Machine::shared();
    // Events reach the application through its main run loop, whichever thread injected them.
    machine.setInputRouter([this](const sim::InputEvent& input, const sim::InputEffect& bringForward) {
        // The input and effect are copied into the task, since the caller's objects may be gone by
        // the time it runs.
        RunLoop::main().perform([this, input, bringForward] { route(input, bringForward); });
    });
    machine.addResetHandler([this] { reset(); });
}

void NSEventRouter::reset() {
    std::vector<Monitor> monitors;
    std::lock_guard lock(mutex_);
    // The old monitors move into a local declared before the lock, so their handlers are destroyed
    // after the mutex is released.
    monitors.swap(monitors_);
    sink_ = nullptr;
    pointerObserver_ = nullptr;
}

void NSEventRouter::setApplicationSink(std::function<void(const NSEventRef&)> sink) {
    std::lock_guard lock(mutex_);
    sink_ = std::move(sink);
}

void NSEventRouter::setPointerObserver(std::function<void(const sim::InputEvent&)> observer) {
    std::lock_guard lock(mutex_);
    pointerObserver_ = std::move(observer);
}

ObjectRef NSEventRouter::addLocalMonitor(std::uint64_t mask, LocalEventHandler handler) {
    // A null handler registers nothing and gives a null token.
    if (!handler) return nullptr;
    auto token = NSObject::make();
    std::lock_guard lock(mutex_);
    monitors_.push_back({token, mask, std::move(handler), nullptr});
    return token;
}

ObjectRef NSEventRouter::addGlobalMonitor(std::uint64_t mask, GlobalEventHandler handler) {
    if (!handler) return nullptr;
    auto token = NSObject::make();
    std::lock_guard lock(mutex_);
    monitors_.push_back({token, mask, nullptr, std::move(handler)});
    return token;
}

void NSEventRouter::removeMonitor(const ObjectRef& token) {
    std::vector<Monitor> removed;
    std::lock_guard lock(mutex_);
    // Tokens match by pointer identity; an unknown token removes nothing, and removed handlers are
    // destroyed after the lock is released.
    auto it = std::remove_if(monitors_.begin(), monitors_.end(), [&](const Monitor& m) { return m.token == token; });
    removed.assign(std::make_move_iterator(it), std::make_move_iterator(monitors_.end()));
    monitors_.erase(it, monitors_.end());
}

std::size_t NSEventRouter::monitorCount() const {
    std::lock_guard lock(mutex_);
    return monitors_.size();
}

void NSEventRouter::route(const sim::InputEvent& received, const sim::InputEffect& bringForward) {
    std::vector<Monitor> monitors;
    std::function<void(const NSEventRef&)> sink;
    std::function<void(const sim::InputEvent&)> pointerObserver;
    {
        std::lock_guard lock(mutex_);
        // Copies are taken under the lock and called without it, so handlers may add or remove
        // monitors; such changes take effect from the next event.
        monitors = monitors_;
        sink = sink_;
        pointerObserver = pointerObserver_;
    }
    // The pointer moved whatever becomes of the event.
    if (received.isMouse() && pointerObserver) pointerObserver(received);
    if (RouteHotKeyEvent(received)) return;
    sim::InputEvent input = received;
    // A false answer from the taps drops the event; the taps work on a copy.
    if (!RouteEventTaps(input)) return;

    auto& machine = sim::Machine::shared();
    auto current = machine.currentProcess();
    bool toThisApplication = current && input.targetPid == current;
    // A click into this application has brought it forward by the time its windows see the click.
    // One into another application is seen by the global monitors as it happens: the workspace they
    // read is the one the click met, and that application comes forward after them.
    if (toThisApplication && bringForward) bringForward(input);
    NSEventRef event = NSEvent::make(input);
    // The mask bit comes from the event as first made, so monitors are chosen by the original type
    // even if a local monitor replaces the event.
    std::uint64_t bit = NSEventMaskFromType(event->type());
    for (const auto& monitor : monitors) {
        if (!(monitor.mask & bit)) continue;
        if (toThisApplication && monitor.local) {
            event = monitor.local(event);
            // A swallowed event reaches neither later monitors nor the sink.
            if (!event) return;  // swallowed
        } else if (!toThisApplication && monitor.global) {
            monitor.global(event);
        }
    }
    if (toThisApplication && sink) sink(event);
    if (!toThisApplication && bringForward) bringForward(input);
}

}  // namespace mac
