/*
 * Lets a client register for notices of one process and receive them through its run-loop source.
 * AXNotifier calls post() from whichever thread changed the machine, and post() queues one pending
 * entry per matching registration, then signals the source. The source's closure calls deliver(),
 * which pops entries in order under the mutex and invokes the callback with the mutex released.
 * deliver() looks the refcon up by registration id at that moment, so an entry whose registration
 * was removed meanwhile is skipped.
 */
#include "ApplicationServices/AXObserver.h"

#include <algorithm>

#include "ApplicationServices/AXCallGate.h"
#include "ApplicationServices/AXNotifier.h"
#include "ApplicationServices/AXProcessTrust.h"

namespace mac {

MAC_OBJECT_IMPL(AXObserver, NSObject)

namespace {
using Kind = AXUIElement::Kind;

const char* const kApplicationNotices[] = {kAXWindowCreatedNotification,          kAXApplicationActivatedNotification,
                                           kAXApplicationDeactivatedNotification, kAXMainWindowChangedNotification,
                                           kAXFocusedWindowChangedNotification,   kAXApplicationHiddenNotification,
                                           kAXApplicationShownNotification};
const char* const kWindowNotices[] = {kAXWindowMovedNotification,          kAXWindowResizedNotification,
                                      kAXTitleChangedNotification,         kAXWindowMiniaturizedNotification,
                                      kAXWindowDeminiaturizedNotification, kAXUIElementDestroyedNotification};

// An application element may register for any name in either list, a window only for the window
// list, and any other kind only for AXUIElementDestroyed.
bool sends(const AXUIElement& element, const std::string& notification) {
    auto in = [&](const auto& names) { return std::find(std::begin(names), std::end(names), notification) != std::end(names); };
    if (element.kind() == Kind::application) return in(kApplicationNotices) || in(kWindowNotices);
    if (element.kind() == Kind::window) return in(kWindowNotices);
    return notification == kAXUIElementDestroyedNotification;
}

// A registration on the application element hears its windows too.
bool hears(const AXUIElement& registered, const AXUIElementRef& element) {
    return registered.isEqual(element.get()) || (registered.kind() == Kind::application && registered.pid() == element->pid());
}
}  // namespace

AXObserver::~AXObserver() {
    if (source_) source_->invalidate();
}

void AXObserver::post(const AXUIElementRef& element, const std::string& notification) {
    bool queued = false;
    {
        std::lock_guard lock(mutex_);
        // One notice can queue several entries: a window move is heard both by a registration on
        // the window and by one on its application, each with its own refcon.
        for (const auto& r : registrations_)
            if (r.notification == notification && hears(*r.element, element)) {
                pending_.push_back({element, notification, r.id});
                queued = true;
            }
    }
    if (queued) source_->signal();
}

void AXObserver::deliver() {
    auto self = this->self<AXObserver>();
    for (;;) {
        Pending next;
        void* refcon = nullptr;
        {
            std::lock_guard lock(mutex_);
            if (pending_.empty()) return;
            next = std::move(pending_.front());
            pending_.erase(pending_.begin());
            auto r = std::find_if(registrations_.begin(), registrations_.end(), [&](const Registration& x) { return x.id == next.registration; });
            if (r == registrations_.end()) continue;
            refcon = r->refcon;
        }
        // The lock is free here, so the callback may add or remove registrations on this observer
        // without deadlock; self keeps the observer alive across the call.
        callback_(self, next.element, next.notification, refcon);
    }
}

AXError AXObserverCreate(std::int32_t pid, AXObserverCallback callback, AXObserverRef* observer) {
    if (pid <= 0 || !callback || !observer) return kAXErrorIllegalArgument;
    auto made = std::shared_ptr<AXObserver>(new AXObserver(pid, std::move(callback)));
    std::weak_ptr<AXObserver> weak = made;
    // The closure holds the observer weakly, so the source does not keep it alive, and a signal
    // that arrives after it is gone does nothing.
    made->source_ = RunLoopSource::make([weak] {
        if (auto o = weak.lock()) o->deliver();
    });
    // Registering the first observer makes the notifier take its baseline snapshot now.
    AXNotifier::shared().add(made);
    *observer = std::move(made);
    return kAXErrorSuccess;
}

AXError AXObserverAddNotification(const AXObserverRef& observer, const AXUIElementRef& element, const std::string& notification, void* refcon) {
    if (!observer) return kAXErrorInvalidUIElementObserver;
    if (!element) return kAXErrorIllegalArgument;
    if (!AXIsProcessTrusted()) return kAXErrorAPIDisabled;
    // A registration may only name an element of the observer's own process, since notices reach
    // observers by pid.
    if (element->pid() != observer->pid()) return kAXErrorIllegalArgument;
    if (AXError error = ax::checkCall(element, notification, sim::AXFault::Call::observe); error != kAXErrorSuccess) return error;
    if (!sends(*element, notification)) return kAXErrorNotificationUnsupported;
    std::lock_guard lock(observer->mutex_);
    for (const auto& r : observer->registrations_)
        if (r.notification == notification && r.element->isEqual(element.get())) return kAXErrorNotificationAlreadyRegistered;
    // Ids start at 1 and only grow, so a queued entry never matches a registration made after its
    // own was removed.
    observer->registrations_.push_back({element, notification, refcon, observer->nextRegistration_++});
    return kAXErrorSuccess;
}

AXError AXObserverRemoveNotification(const AXObserverRef& observer, const AXUIElementRef& element, const std::string& notification) {
    if (!observer) return kAXErrorInvalidUIElementObserver;
    if (!element) return kAXErrorIllegalArgument;
    if (!AXIsProcessTrusted()) return kAXErrorAPIDisabled;
    std::lock_guard lock(observer->mutex_);
    auto& list = observer->registrations_;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& r) { return r.notification == notification && r.element->isEqual(element.get()); });
    if (it == list.end()) return kAXErrorNotificationNotRegistered;
    std::uint64_t id = it->id;
    list.erase(it);
    // Dropping queued entries keeps the removed registration silent even for notices already
    // posted.
    std::erase_if(observer->pending_, [id](const auto& p) { return p.registration == id; });
    return kAXErrorSuccess;
}

std::shared_ptr<RunLoopSource> AXObserverGetRunLoopSource(const AXObserverRef& observer) { return observer ? observer->source() : nullptr; }

}  // namespace mac
