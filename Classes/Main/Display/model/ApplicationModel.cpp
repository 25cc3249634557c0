#include "Main/Display/model/ApplicationModel.h"

#include <unordered_set>

#include "AppKit/NSWorkspace.h"
#include "ApplicationServices/AXConstants.h"
#include "ApplicationServices/AXProcessTrust.h"
#include "Dispatch/Clock.h"
#include "Dispatch/RunLoop.h"
#include "Foundation/NSDistributedNotificationCenter.h"
#include "KZFileAccess.h"
#include "KZKit/Async.h"
#include "KZKit/NSObject+KZNotification.h"
#include "KZLog.h"
#include "Main/Display/model/ApplicationWindowModel.h"

namespace zorvo {

namespace {
// Announces a quit once the application has really ended. An application that takes the request
// and then asks the user (to save) may stay running: until it ends it stays tracked.
class TerminationWaiter : public mac::NSObject {
    MAC_OBJECT(TerminationWaiter)
public:
    static std::shared_ptr<TerminationWaiter> make(std::shared_ptr<mac::NSRunningApplication> app, const mac::ObjectRef& announcer) {
        auto waiter = alloc<TerminationWaiter>(std::move(app), announcer);
        waiter->app_->addObserver(waiter, "terminated", mac::NSKeyValueObservingOptionNew, nullptr);
        return waiter;
    }
    ~TerminationWaiter() override { app_->removeObserver(this, "terminated"); }
    void observeValueForKeyPath(const std::optional<std::string>&, const std::shared_ptr<mac::NSObject>&, const mac::Dictionary&,
                                void*) override {
        auto announcer = announcer_.lock();
        if (announcer && app_->isTerminated()) ApplicationModel::announceQuit(app_, announcer);
    }

private:
    TerminationWaiter(std::shared_ptr<mac::NSRunningApplication> app, const mac::ObjectRef& announcer)
        : app_(std::move(app)), announcer_(announcer) {}
    std::shared_ptr<mac::NSRunningApplication> app_;
    std::weak_ptr<mac::NSObject> announcer_;
};
// Where the announcer keeps its waiter: one per announcer, a new quit request replaces it.
const char kTerminationWaiterKey = 0;
}  // namespace

MAC_OBJECT_IMPL(TerminationWaiter, mac::NSObject)
MAC_OBJECT_IMPL(ApplicationModel, mac::NSObject)

namespace {
constexpr const char* kFinishedLaunchingKey = "finishedLaunching";
// Windows this low are toolbars and palettes, not windows to switch to.
constexpr double kMinimumWindowHeight = 40;
// An untitled window must be taller still.
constexpr double kMinimumUntitledWindowHeight = 37;
// Elements compared as Accessibility compares them: the same thing, not the same object.
struct ElementHash {
    std::size_t operator()(const mac::AXUIElementRef& e) const { return e ? e->hash() : 0; }
};
struct ElementEqual {
    bool operator()(const mac::AXUIElementRef& a, const mac::AXUIElementRef& b) const { return a && b && a->isEqual(b.get()); }
};
// Time for a new window (or a launched application) to settle before its windows are read.
constexpr double kWindowSettleDelay = 0.5;
constexpr const char* kVolumesPrefix = "/Volumes";

// The application notices, in the order they are registered.
const char* const kApplicationNotifications[] = {
    mac::kAXWindowCreatedNotification,        mac::kAXApplicationActivatedNotification, mac::kAXApplicationDeactivatedNotification,
    mac::kAXMainWindowChangedNotification,    mac::kAXFocusedWindowChangedNotification, mac::kAXApplicationHiddenNotification,
    mac::kAXApplicationShownNotification,
};
}  // namespace

ApplicationModel::ApplicationModel(std::shared_ptr<mac::NSRunningApplication> runningApp) : runningApp_(std::move(runningApp)) {}

std::shared_ptr<ApplicationModel> ApplicationModel::make(std::shared_ptr<mac::NSRunningApplication> runningApp) {
    auto model = alloc<ApplicationModel>(std::move(runningApp));
    model->setUp();
    return model;
}

void ApplicationModel::setUp() {
    if (runningApp_) {
        element_ = mac::AXUIElementCreateApplication(runningApp_->processIdentifier());
        elementWrapper_ = AXElementWrapper::make(element_);
        runningApp_->addObserver(self<mac::NSObject>(), kFinishedLaunchingKey, mac::NSKeyValueObservingOptionNew, nullptr);
        observingLaunch_ = true;
    }
    startObserving();
    followTrust();
    // The application in front has had its window focused since before it was tracked: that window
    // gets its focus time now, so the first switch knows which window is in front.
    stampFocusedWindow();
}

bool ApplicationModel::isFrontmost() const {
    if (!runningApp_) return false;
    auto frontmost = mac::NSWorkspace::shared()->frontmostApplication();
    // Compared by bundle identifier; two absent identifiers count as equal.
    return (frontmost ? frontmost->bundleIdentifier() : std::nullopt) == runningApp_->bundleIdentifier();
}

ApplicationModel::~ApplicationModel() {
    KZLOG(kz::KZLogStyle::default_(), "app", runningApp_ ? name() : std::string("unknown"), "deinit");
    if (observingLaunch_) runningApp_->removeObserver(this, kFinishedLaunchingKey);
    mac::NSDistributedNotificationCenter::defaultCenter()->removeObserver(this);
    stopObserving();
}

std::string ApplicationModel::name() const {
    return runningApp_ ? runningApp_->localizedName().value_or("") : std::string();
}

std::string ApplicationModel::description() const {
    return "<ApplicationModel: " + name() + " " + (runningApp_ ? runningApp_->bundleIdentifier().value_or("") : std::string()) + ">";
}

void ApplicationModel::getWindows() {
    KZLOG(kz::KZLogStyle::default_(), "getWindows start", name());
    windowsRead_ = true;
    auto elements = elementWrapper_ ? elementWrapper_->elementsValue(mac::kAXWindowsAttribute) : std::nullopt;
    if (!elements) {
        windows_.clear();
        KZLOG(kz::KZLogStyle::default_(), "getWindows end", name());
        return;
    }
    // A window that will never hear of its destruction (the notice could not be registered) is
    // dropped once its element is gone; dropped quietly, as the list is being read anew.
    std::erase_if(windows_, [](const std::shared_ptr<ApplicationWindowModel>& window) {
        std::uint32_t number = 0;
        return !window->hearsDestruction() && window->element() &&
               mac::AXUIElementGetWindow(window->element(), &number) == mac::kAXErrorInvalidUIElement;
    });
    auto me = self<ApplicationModel>();
    std::weak_ptr<ApplicationModel> weakMe = me;
    // An element of a window already listed gets no model, which would only be rejected as a
    // duplicate: it is the same element as that window's (so it has its number), found without
    // asking the application. Any other element's number is read and compared.
    std::unordered_set<mac::AXUIElementRef, ElementHash, ElementEqual> listedElements;
    std::unordered_set<std::uint32_t> listed;
    for (const auto& window : windows_) {
        if (window->element()) listedElements.insert(window->element());
        listed.insert(window->knownWindowNumber());
    }
    for (const auto& element : *elements) {
        if (listedElements.contains(element)) continue;
        if (std::uint32_t number = WindowNumber(element); number != 0 && listed.contains(number)) continue;
        auto window = ApplicationWindowModel::make(me, element);
        bool accepted = window->knownWindowNumber() != 0 && window->elementWrapper() && window->size().height > kMinimumWindowHeight;
        if (!accepted) {
            KZLOG(kz::KZLogStyle::warning(), "exclude window", window->description());
            continue;
        }
        window->setNotificationHandler([weakMe](const std::shared_ptr<ApplicationWindowModel>& w, ApplicationWindowNotificationType type) {
            auto model = weakMe.lock();
            if (!model || type != ApplicationWindowNotificationType::destroyed) return;
            model->removeWindow(w);
            model->report(ApplicationNotificationType::other);
        });
        if (!addWindow(window)) continue;
        listed.insert(window->knownWindowNumber());
        listedElements.insert(window->element());
        KZLOG(kz::KZLogStyle::default_(), "add window " + window->description());
    }
    KZLOG(kz::KZLogStyle::default_(), "getWindows end", name());
}

bool ApplicationModel::addWindow(const std::shared_ptr<ApplicationWindowModel>& window) {
    if (!window) return false;
    if (window->title().empty() && window->size().height <= kMinimumUntitledWindowHeight) return false;
    std::uint32_t number = window->knownWindowNumber();
    for (const auto& existing : windows_)
        if (existing->knownWindowNumber() == number) return false;
    windows_.push_back(window);
    return true;
}

void ApplicationModel::removeWindow(const std::shared_ptr<ApplicationWindowModel>& window) {
    if (!window) return;
    std::uint32_t number = window->knownWindowNumber();
    for (const auto& member : windows_) {
        if (member->knownWindowNumber() != number) continue;
        KZLOG(kz::KZLogStyle::default_(), "remove window", window->description());
        auto it = std::find(windows_.begin(), windows_.end(), window);
        if (it == windows_.end()) continue;
        windows_.erase(it);
        report(ApplicationNotificationType::other);
        return;
    }
}

void ApplicationModel::quitRunningApp(const std::shared_ptr<mac::NSRunningApplication>& runningApp, const mac::ObjectRef& announcer) {
    if (!runningApp) return;
    if (runningApp->isTerminated()) return announceQuit(runningApp, announcer);
    if (runningApp->terminate()) {
        if (runningApp->isTerminated()) return announceQuit(runningApp, announcer);
        // Taken, but still running: it may be asking the user, who can cancel. Announced when it ends.
        announcer->setAssociatedObject(&kTerminationWaiterKey, TerminationWaiter::make(runningApp, announcer));
        return;
    }
    if (runningApp->forceTerminate()) return announceQuit(runningApp, announcer);
    KZLOG(kz::KZLogStyle::failure(), "quit app failed:", runningApp->localizedName().value_or(""));
}

void ApplicationModel::announceQuit(const std::shared_ptr<mac::NSRunningApplication>& runningApp, const mac::ObjectRef& announcer) {
    kz::postNotification(announcer, NSNotificationNameTerminateApp,
                         mac::Dictionary{{kTerminateAppRunningAppKey, mac::Value(std::static_pointer_cast<mac::NSObject>(runningApp))}});
}

void ApplicationModel::quitApp() { quitRunningApp(runningApp_, self<mac::NSObject>()); }

void ApplicationModel::openApp() {
    if (!runningApp_ || runningApp_->isTerminated()) return;
    auto url = runningApp_->bundleURL();
    if (!url) return;
    if (url->path().rfind(kVolumesPrefix, 0) == 0) {
        // Opened only once the user grants lasting access to the volumes' folder.
        kz::KZFileAccess::shared()->requestAccess(std::string(kVolumesPrefix) + "/", false, [url = *url](bool granted) {
            if (granted) mac::NSWorkspace::shared()->openURL(url);
        });
        return;
    }
    mac::NSWorkspace::shared()->openURL(*url);
}

void ApplicationModel::startObserving() {
    if (!runningApp_) return;
    mac::AXObserverRef observer;
    if (mac::AXObserverCreate(runningApp_->processIdentifier(), &ApplicationModel::observerCallback, &observer) != mac::kAXErrorSuccess)
        return;
    observer_ = observer;
    if (!element_) return;
    observingTrusted_ = mac::AXIsProcessTrusted();
    for (const char* notification : kApplicationNotifications) mac::AXObserverAddNotification(observer_, element_, notification, this);
    mac::RunLoop::main().addSource(mac::AXObserverGetRunLoopSource(observer_), mac::RunLoopDefaultMode);
}

void ApplicationModel::stopObserving() {
    if (!observer_ || !element_) return;
    for (const char* notification : kApplicationNotifications) mac::AXObserverRemoveNotification(observer_, element_, notification);
    mac::RunLoop::main().removeSource(mac::AXObserverGetRunLoopSource(observer_), mac::RunLoopDefaultMode);
}

void ApplicationModel::followTrust() {
    std::weak_ptr<ApplicationModel> weakMe = self<ApplicationModel>();
    kz::addDistributedNotification(self<mac::NSObject>(), mac::kAXProcessTrustChangedNotification, [weakMe](const auto&) {
        // Trust is read once the current work is done, as the notice may come before the change.
        mac::DispatchQueue::main().async([weakMe] {
            auto model = weakMe.lock();
            if (!model) return;
            // A notice may come more than once for one change: observers registered under trust
            // stay, since registering them again would drop what they have yet to deliver.
            if (!mac::AXIsProcessTrusted()) {
                model->observingTrusted_ = false;
                // The windows' notices may go unheard from now on: what they kept is read again.
                for (const auto& window : model->windows_) window->forgetNoticeKeptFacts();
                return;
            }
            if (model->observingTrusted_) return;
            // What was read without trust was no answer: the next focus stamp reads the windows.
            model->windowsRead_ = false;
            model->stopObserving();
            model->startObserving();
        });
    });
}

void ApplicationModel::observerCallback(const mac::AXObserverRef&, const mac::AXUIElementRef&, const std::string& notification, void* refcon) {
    if (!refcon) return;
    static_cast<ApplicationModel*>(refcon)->handleNotification(notification);
}

void ApplicationModel::handleNotification(const std::string& notification) {
    KZLOG(kz::KZLogStyle::default_(), notification, name(), runningApp_ ? runningApp_->bundleIdentifier().value_or("") : std::string());
    static const std::pair<const char*, ApplicationNotificationType> kReports[] = {
        {mac::kAXApplicationActivatedNotification, ApplicationNotificationType::activated},
        {mac::kAXApplicationDeactivatedNotification, ApplicationNotificationType::deactivated},
        {mac::kAXMainWindowChangedNotification, ApplicationNotificationType::mainWindowChanged},
        {mac::kAXFocusedWindowChangedNotification, ApplicationNotificationType::focusedWindowChanged},
        {mac::kAXApplicationHiddenNotification, ApplicationNotificationType::hidden},
        {mac::kAXApplicationShownNotification, ApplicationNotificationType::shown},
    };
    if (notification == mac::kAXWindowCreatedNotification) {
        // Kept alive until it has run.
        kz::Async::after(kWindowSettleDelay, [model = self<ApplicationModel>()] {
            model->getWindows();
            model->stampFocusedWindow();
            model->report(ApplicationNotificationType::windowCreated);
        });
        return;
    }
    for (const auto& [notice, type] : kReports) {
        if (notification != notice) continue;
        bool stamps = type == ApplicationNotificationType::activated || type == ApplicationNotificationType::mainWindowChanged ||
                      type == ApplicationNotificationType::focusedWindowChanged;
        if (stamps) stampFocusedWindow();
        report(type);
        return;
    }
}

void ApplicationModel::report(ApplicationNotificationType type) {
    if (notificationHandler_) notificationHandler_(self<ApplicationModel>(), type);
}

void ApplicationModel::stampFocusedWindow() {
    if (!element_ || !isFrontmost()) return;
    // The windows of an application that ran before it was tracked are otherwise read only at the
    // next switch: read at its first time in front, the window focused then is not lost and that
    // switch lists it in focus order.
    if (!windowsRead_) getWindows();
    mac::Value focused;
    if (mac::AXUIElementCopyAttributeValue(element_, mac::kAXFocusedWindowAttribute, &focused) != mac::kAXErrorSuccess) return;
    auto focusedWindow = focused.objectAs<mac::AXUIElement>();
    if (!focusedWindow) return;
    // The focused window's own element names a listed window without its number being asked for.
    auto stamped = std::find_if(windows_.begin(), windows_.end(), [&](const auto& window) {
        return window->app() && window->element() && window->element()->isEqual(focusedWindow.get());
    });
    if (stamped == windows_.end()) {
        std::uint32_t number = WindowNumber(focusedWindow);
        stamped = std::find_if(windows_.begin(), windows_.end(),
                               [&](const auto& window) { return window->app() && window->knownWindowNumber() == number; });
    }
    if (stamped != windows_.end()) (*stamped)->setLastFocusedTimeInterval(mac::Clock::wallTime());
}

void ApplicationModel::observeValueForKeyPath(const std::optional<std::string>& keyPath, const std::shared_ptr<mac::NSObject>& object,
                                              const mac::Dictionary& change, void* context) {
    if (keyPath != kFinishedLaunchingKey) {
        mac::NSObject::observeValueForKeyPath(keyPath, object, change, context);
        return;
    }
    if (!runningApp_ || !runningApp_->isFinishedLaunching()) return;
    KZLOG(kz::KZLogStyle::default_(), "finished launching", name());
    kz::Async::after(kWindowSettleDelay, [model = self<ApplicationModel>()] { model->getWindows(); });
}

}  // namespace zorvo
