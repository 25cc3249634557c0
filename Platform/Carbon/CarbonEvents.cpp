/*
 * Keeps Carbon event handlers in a process-wide registry and dispatches events to them.
 * InstallEventHandler records a target, procedure, copied type list and user data.
 * SendEventToEventTarget walks that target's handlers newest first, skipping any whose list lacks
 * the event's class and kind, until one answers something other than eventNotHandledErr. Targets
 * are the addresses of function-local statics, so they match by identity. A hot-key identifier is
 * the only parameter an event can yield.
 */
#include "Carbon/CarbonEvents.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "Sim/HotKeyTable.h"
#include "Sim/Machine.h"

namespace mac {

struct OpaqueEventTargetRef {};
struct OpaqueEventHandlerCallRef {};

struct OpaqueEventHandlerRef {
    EventTargetRef target;
    EventHandlerUPP proc;
    std::vector<EventTypeSpec> types;
    void* userData;

    // A handler takes an event only when a single spec matches both its class and its kind.
    bool handles(EventRef event) const {
        return std::any_of(types.begin(), types.end(),
                           [&](const EventTypeSpec& t) { return t.eventClass == event->eventClass && t.eventKind == event->eventKind; });
    }
};

namespace {
// This process's installed handlers, oldest first. A machine reset removes them: a new launch.
class HandlerRegistry {
public:
    // The registry is allocated once and never deleted, so the object that the reset handler's
    // captured `this` points to stays alive.
    static HandlerRegistry& shared() {
        static HandlerRegistry* registry = new HandlerRegistry();
        return *registry;
    }
    void add(const EventHandlerRef& handler) {
        std::lock_guard lock(mutex_);
        handlers_.push_back(handler);
    }
    bool remove(const EventHandlerRef& handler) {
        std::lock_guard lock(mutex_);
        // False when the reference was never added or has already been removed, which
        // RemoveEventHandler turns into paramErr.
        return std::erase(handlers_, handler) > 0;
    }
    // The matches are copied under the lock and returned as a snapshot. The dispatch walk
    // therefore runs without the lock, and a handler may install or remove handlers while it runs.
    std::vector<EventHandlerRef> newestFirst(EventTargetRef target) const {
        std::vector<EventHandlerRef> found;
        std::lock_guard lock(mutex_);
        for (auto it = handlers_.rbegin(); it != handlers_.rend(); ++it)
            if ((*it)->target == target) found.push_back(*it);
        return found;
    }

private:
    HandlerRegistry() {
        sim::Machine::shared().addResetHandler([this] {
            std::lock_guard lock(mutex_);
            handlers_.clear();
        });
    }
    mutable std::mutex mutex_;
    std::vector<EventHandlerRef> handlers_;
};
}  // namespace

EventTargetRef GetEventDispatcherTarget() {
    // Each target is a distinct static object; its address is its identity in the registry.
    static OpaqueEventTargetRef dispatcher;
    return &dispatcher;
}

EventTargetRef GetApplicationEventTarget() {
    static OpaqueEventTargetRef application;
    return &application;
}

OSStatus InstallEventHandler(EventTargetRef target, EventHandlerUPP handler, ItemCount numTypes, const EventTypeSpec* list, void* userData,
                             EventHandlerRef* outRef) {
    // Argument checks come before the injected failure, so bad arguments report paramErr even when
    // the machine is set to fail installs.
    if (!target || !handler || numTypes == 0 || !list || !outRef) return paramErr;
    if (OSStatus failure = sim::HotKeyTable::shared().handlerInstallFailure()) return failure;
    // The type list is copied, so the caller's array need not outlive the call.
    auto ref = std::make_shared<OpaqueEventHandlerRef>(OpaqueEventHandlerRef{target, handler, {list, list + numTypes}, userData});
    HandlerRegistry::shared().add(ref);
    *outRef = ref;
    return noErr;
}

OSStatus RemoveEventHandler(const EventHandlerRef& handler) {
    return handler && HandlerRegistry::shared().remove(handler) ? noErr : paramErr;
}

EventClass GetEventClass(EventRef event) { return event ? event->eventClass : 0; }
EventKind GetEventKind(EventRef event) { return event ? event->eventKind : 0; }

OSStatus GetEventParameter(EventRef event, EventParamName name, EventParamType desiredType, EventParamType* outActualType,
                           ByteCount bufferSize, ByteCount* outActualSize, void* outData) {
    if (!event) return paramErr;
    // Only a hot-key event's direct object exists. Any other name, or an event with no hot-key
    // identifier, is not found.
    if (name != kEventParamDirectObject || !event->hotKeyID) return eventParameterNotFoundErr;
    if (desiredType != typeEventHotKeyID) return errAECoercionFail;
    if (outActualType) *outActualType = typeEventHotKeyID;
    if (outActualSize) *outActualSize = sizeof(EventHotKeyID);
    // The type and size are reported before the buffer is checked, so a caller can pass null
    // outData to learn the size. A buffer smaller than an EventHotKeyID then fails without a
    // partial copy.
    if (!outData) return noErr;
    if (bufferSize < sizeof(EventHotKeyID)) return paramErr;
    std::memcpy(outData, &*event->hotKeyID, sizeof(EventHotKeyID));
    return noErr;
}

OSStatus SendEventToEventTarget(EventRef event, EventTargetRef target) {
    if (!event || !target) return paramErr;
    // Every handler is given the address of this one empty object as its next-handler reference.
    OpaqueEventHandlerCallRef next;
    for (const auto& handler : HandlerRegistry::shared().newestFirst(target)) {
        if (!handler->handles(event)) continue;
        OSStatus status = handler->proc(&next, event, handler->userData);
        // noErr and any error other than eventNotHandledErr both end the walk and are returned as
        // they are.
        if (status != eventNotHandledErr) return status;
    }
    return eventNotHandledErr;
}

}  // namespace mac
