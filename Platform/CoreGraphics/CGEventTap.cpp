#include "CoreGraphics/CGEventTap.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "Sim/EventTapTable.h"
#include "Sim/Machine.h"
#include "Sim/Permissions.h"

namespace mac {

struct OpaqueCGEventTapProxy {};

class CFMachPort {
public:
    CFMachPort(std::uint64_t tapId, CGEventTapCallBack callback, void* userInfo) : tapId(tapId), callback(callback), userInfo(userInfo) {}
    ~CFMachPort() { invalidate(); }
    void invalidate();
    // Runs the callback; what it passes on.
    CGEventRef call(CGEventType type, const CGEventRef& event) {
        OpaqueCGEventTapProxy proxy;
        return callback(&proxy, type, event, userInfo);
    }

    const std::uint64_t tapId;
    const CGEventTapCallBack callback;
    void* const userInfo;
    bool valid = true;
    CFRunLoopSourceRef source;
    bool disabledNoticePending = false;
};

namespace {
// This process's taps by the machine's id. A machine reset forgets them: a new launch.
class TapRegistry {
public:
    static TapRegistry& shared() {
        static TapRegistry* registry = new TapRegistry();
        return *registry;
    }
    void add(const CFMachPortRef& port) {
        std::lock_guard lock(mutex_);
        ports_[port->tapId] = port;
    }
    void remove(std::uint64_t tapId) {
        std::lock_guard lock(mutex_);
        ports_.erase(tapId);
    }
    CFMachPortRef port(std::uint64_t tapId) const {
        std::lock_guard lock(mutex_);
        auto it = ports_.find(tapId);
        return it == ports_.end() ? nullptr : it->second.lock();
    }

private:
    TapRegistry() {
        sim::Machine::shared().addResetHandler([this] {
            std::lock_guard lock(mutex_);
            ports_.clear();
        });
    }
    mutable std::mutex mutex_;
    std::map<std::uint64_t, std::weak_ptr<CFMachPort>> ports_;
};

std::int32_t thisProcess() { return sim::Machine::shared().currentProcess().value_or(0); }

// The system gave up waiting for the tap: it is disabled and told so through its source.
void disableByTimeout(const CFMachPortRef& port) {
    sim::EventTapTable::shared().setEnabled(port->tapId, false);
    port->disabledNoticePending = true;
    if (port->source) port->source->signal();
}
}  // namespace

void CFMachPort::invalidate() {
    if (!valid) return;
    valid = false;
    sim::EventTapTable::shared().remove(tapId);
    TapRegistry::shared().remove(tapId);
    if (source) source->invalidate();
}

CFMachPortRef CGEventTapCreate(CGEventTapLocation tap, CGEventTapPlacement place, CGEventTapOptions options, CGEventMask eventsOfInterest,
                               CGEventTapCallBack callback, void* userInfo) {
    if (!callback || eventsOfInterest == 0) return nullptr;
    if (!sim::Permissions::shared().isGranted(sim::Permissions::Kind::accessibility)) return nullptr;
    sim::EventTap entry;
    entry.ownerPid = thisProcess();
    entry.location = static_cast<sim::EventTap::Location>(std::min<std::uint32_t>(tap, kCGAnnotatedSessionEventTap));
    entry.headInsert = place == kCGHeadInsertEventTap;
    entry.listenOnly = options == kCGEventTapOptionListenOnly;
    entry.eventMask = eventsOfInterest;
    auto port = std::make_shared<CFMachPort>(sim::EventTapTable::shared().add(entry), callback, userInfo);
    TapRegistry::shared().add(port);
    return port;
}

void CGEventTapEnable(const CFMachPortRef& tap, bool enable) {
    if (tap && tap->valid) sim::EventTapTable::shared().setEnabled(tap->tapId, enable);
}

bool CGEventTapIsEnabled(const CFMachPortRef& tap) {
    if (!tap || !tap->valid) return false;
    auto entry = sim::EventTapTable::shared().tap(tap->tapId);
    return entry && entry->enabled;
}

void CFMachPortInvalidate(const CFMachPortRef& port) {
    if (port) port->invalidate();
}

bool CFMachPortIsValid(const CFMachPortRef& port) { return port && port->valid; }

CFRunLoopSourceRef CFMachPortCreateRunLoopSource(std::nullptr_t, const CFMachPortRef& port, long) {
    if (!port || !port->valid) return nullptr;
    if (!port->source) {
        std::weak_ptr<CFMachPort> weak = port;
        port->source = RunLoopSource::make([weak] {
            auto p = weak.lock();
            if (!p || !p->valid || !p->disabledNoticePending) return;
            p->disabledNoticePending = false;
            auto notice = std::make_shared<CGEvent>();
            notice->type = kCGEventTapDisabledByTimeout;
            p->call(kCGEventTapDisabledByTimeout, notice);
        });
    }
    return port->source;
}

bool RouteEventTaps(sim::InputEvent& event) {
    auto tapped = CGEvent::fromInput(event);
    std::int32_t self = thisProcess();
    for (const auto& entry : sim::EventTapTable::shared().taps()) {
        if (entry.ownerPid != self || !entry.enabled || !(entry.eventMask & CGEventMaskBit(tapped->type))) continue;
        auto port = TapRegistry::shared().port(entry.id);
        if (!port || !port->valid) continue;
        bool canAnswer = port->source && RunLoop::main().containsSource(port->source);
        if (!canAnswer || sim::EventTapTable::shared().takeTimeout()) {
            disableByTimeout(port);
            continue;
        }
        CGEventRef passed = port->call(tapped->type, tapped);
        if (entry.listenOnly) continue;
        if (!passed) return false;
        auto changed = passed->input();
        if (!changed) continue;
        event.type = changed->type;
        event.keyCode = changed->keyCode;
        event.modifierFlags = changed->modifierFlags;
        event.isARepeat = changed->isARepeat;
        event.location = changed->location;
        tapped = passed;
    }
    return true;
}

}  // namespace mac
