#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ApplicationServices/AXError.h"
#include "ApplicationServices/AXUIElement.h"
#include "Dispatch/RunLoop.h"
#include "ObjC/NSObject.h"

namespace mac {

class AXObserver;
using AXObserverRef = std::shared_ptr<AXObserver>;
// Runs on the main thread, from the observer's run-loop source. `refcon` is what the registration
// passed, unretained.
using AXObserverCallback =
    std::function<void(const AXObserverRef& observer, const AXUIElementRef& element, const std::string& notification, void* refcon)>;

// Accessibility notices of one application, delivered through a run-loop source: only while the
// main run loop runs in a mode the source was added for, and never after the registration was
// removed or the observer went away.
//
// The machine's changes emit notices in one fixed order per change:
//   1. "AXWindowCreated" (element: the new window), for each new window;
//   2. when the frontmost application changes: "AXApplicationDeactivated" for the old one, then
//      "AXApplicationActivated" for the new one;
//   3. per application: "AXMainWindowChanged", then "AXFocusedWindowChanged" (element: the new
//      window, or the application when it has none left);
//   4. "AXApplicationHidden" or "AXApplicationShown";
//   5. per window, front to back: "AXWindowMoved", "AXWindowResized", "AXTitleChanged",
//      "AXWindowMiniaturized" or "AXWindowDeminiaturized";
//   6. "AXUIElementDestroyed" (element: the closed window), which also leaves "AXWindows".
// Each observer hears its notices in that order; the notices of different observers come in the
// order their run-loop sources were added. A registration on a window hears that window's notices;
// one on the application element hears the application's and those of all its windows.
class AXObserver : public NSObject {
    MAC_OBJECT(AXObserver)
public:
    ~AXObserver() override;

    std::int32_t pid() const { return pid_; }
    const std::shared_ptr<RunLoopSource>& source() const { return source_; }

    // For the platform's notice delivery: queues a notice for every registration that hears it.
    void post(const AXUIElementRef& element, const std::string& notification);

private:
    friend AXError AXObserverCreate(std::int32_t, AXObserverCallback, AXObserverRef*);
    friend AXError AXObserverAddNotification(const AXObserverRef&, const AXUIElementRef&, const std::string&, void*);
    friend AXError AXObserverRemoveNotification(const AXObserverRef&, const AXUIElementRef&, const std::string&);
    AXObserver(std::int32_t pid, AXObserverCallback callback) : pid_(pid), callback_(std::move(callback)) {}
    void deliver();

    struct Registration {
        AXUIElementRef element;
        std::string notification;
        void* refcon;
        std::uint64_t id;
    };
    struct Pending {
        AXUIElementRef element;
        std::string notification;
        std::uint64_t registration;
    };

    std::int32_t pid_;
    AXObserverCallback callback_;
    std::shared_ptr<RunLoopSource> source_;
    mutable std::mutex mutex_;
    std::vector<Registration> registrations_;
    std::vector<Pending> pending_;
    std::uint64_t nextRegistration_ = 1;
};

// kAXErrorIllegalArgument for a process identifier that is not positive, an empty callback or a
// null out-pointer.
AXError AXObserverCreate(std::int32_t pid, AXObserverCallback callback, AXObserverRef* observer);
// kAXErrorAPIDisabled without trust; kAXErrorNotificationUnsupported for a name the element cannot
// send; kAXErrorNotificationAlreadyRegistered for the same element and name twice; the element's own
// errors (an element of another process than the observer's: kAXErrorIllegalArgument).
AXError AXObserverAddNotification(const AXObserverRef& observer, const AXUIElementRef& element, const std::string& notification, void* refcon);
// kAXErrorNotificationNotRegistered when there is no such registration; queued notices of it are dropped.
AXError AXObserverRemoveNotification(const AXObserverRef& observer, const AXUIElementRef& element, const std::string& notification);
std::shared_ptr<RunLoopSource> AXObserverGetRunLoopSource(const AXObserverRef& observer);

}  // namespace mac
