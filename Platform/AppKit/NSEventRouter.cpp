#include "AppKit/NSEventRouter.h"

#include <algorithm>

#include "Dispatch/RunLoop.h"
#include "Sim/Machine.h"

namespace mac {

NSEventRouter& NSEventRouter::shared() {
    static NSEventRouter* router = new NSEventRouter();
    return *router;
}

NSEventRouter::NSEventRouter() {
    auto& machine = sim::Machine::shared();
    // Events reach the application through its main run loop, whichever thread injected them.
    machine.setInputRouter([this](const sim::InputEvent& input) { RunLoop::main().perform([this, input] { route(input); }); });
    machine.addResetHandler([this] { reset(); });
}

void NSEventRouter::reset() {
    std::vector<Monitor> monitors;
    std::lock_guard lock(mutex_);
    monitors.swap(monitors_);
    interceptors_.clear();
    sink_ = nullptr;
    pointerObserver_ = nullptr;
}

int NSEventRouter::addInterceptor(Stage stage, Interceptor interceptor) {
    std::lock_guard lock(mutex_);
    int token = nextInterceptor_++;
    interceptors_.emplace(stage, std::make_pair(token, std::move(interceptor)));
    return token;
}

void NSEventRouter::removeInterceptor(int token) {
    std::lock_guard lock(mutex_);
    for (auto it = interceptors_.begin(); it != interceptors_.end(); ++it) {
        if (it->second.first == token) {
            interceptors_.erase(it);
            return;
        }
    }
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
    auto it = std::remove_if(monitors_.begin(), monitors_.end(), [&](const Monitor& m) { return m.token == token; });
    removed.assign(std::make_move_iterator(it), std::make_move_iterator(monitors_.end()));
    monitors_.erase(it, monitors_.end());
}

std::size_t NSEventRouter::monitorCount() const {
    std::lock_guard lock(mutex_);
    return monitors_.size();
}

void NSEventRouter::route(const sim::InputEvent& input) {
    std::vector<Interceptor> interceptors;
    std::vector<Monitor> monitors;
    std::function<void(const NSEventRef&)> sink;
    std::function<void(const sim::InputEvent&)> pointerObserver;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [stage, entry] : interceptors_) interceptors.push_back(entry.second);
        monitors = monitors_;
        sink = sink_;
        pointerObserver = pointerObserver_;
    }
    if (input.isMouse() && pointerObserver) pointerObserver(input);
    for (const auto& interceptor : interceptors)
        if (interceptor(input)) return;

    auto& machine = sim::Machine::shared();
    auto current = machine.currentProcess();
    bool toThisApplication = current && input.targetPid == current;
    NSEventRef event = NSEvent::make(input);
    std::uint64_t bit = NSEventMaskFromType(event->type());
    for (const auto& monitor : monitors) {
        if (!(monitor.mask & bit)) continue;
        if (toThisApplication && monitor.local) {
            event = monitor.local(event);
            if (!event) return;  // swallowed
        } else if (!toThisApplication && monitor.global) {
            monitor.global(event);
        }
    }
    if (toThisApplication && sink) sink(event);
}

}  // namespace mac
