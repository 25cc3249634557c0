#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppKit/NSRunningApplication.h"
#include "ApplicationServices/AXObserver.h"
#include "ApplicationServices/AXUIElement.h"
#include "Main/Display/model/AXElementWrapper.h"
#include "ObjC/NSObject.h"

namespace zorvo {

class ApplicationWindowModel;

// Posted on the default centre when a model quits its application; the object is the model that
// quit it, the user info holds the running application under kTerminateAppRunningAppKey.
inline constexpr const char* NSNotificationNameTerminateApp = "NSNotificationNameTerminateApp";
inline constexpr const char* kTerminateAppRunningAppKey = "runningApp";

// The application events a tracked application reports upward. `none` is never reported; `other`
// means that a window left the application's window list.
enum class ApplicationNotificationType {
    none,
    activated,
    deactivated,
    shown,
    hidden,
    windowCreated,
    mainWindowChanged,
    focusedWindowChanged,
    other,
};

// One running application the switcher follows: its Accessibility element and observer, the windows
// that qualify for the switcher in the order they were found, and the focus stamps of those
// windows. Everything runs on the main thread.
class ApplicationModel : public mac::NSObject {
    MAC_OBJECT(ApplicationModel)
public:
    using NotificationHandler = std::function<void(const std::shared_ptr<ApplicationModel>& model, ApplicationNotificationType type)>;

    // Creates the element from the process identifier, observes "finishedLaunching" and starts
    // observing the application's notices. An empty application gives a model that does nothing.
    static std::shared_ptr<ApplicationModel> make(std::shared_ptr<mac::NSRunningApplication> runningApp);
    ~ApplicationModel() override;

    const std::shared_ptr<mac::NSRunningApplication>& runningApp() const { return runningApp_; }
    const std::vector<std::shared_ptr<ApplicationWindowModel>>& windows() const { return windows_; }
    const std::shared_ptr<AXElementWrapper>& elementWrapper() const { return elementWrapper_; }
    const NotificationHandler& notificationHandler() const { return notificationHandler_; }
    void setNotificationHandler(NotificationHandler handler) { notificationHandler_ = std::move(handler); }
    const mac::AXObserverRef& observer() const { return observer_; }
    const mac::AXUIElementRef& element() const { return element_; }

    // Brings `windows` up to date from "AXWindows": new windows with a number and a height over 40
    // points are added; windows the application no longer lists stay until they are destroyed.
    virtual void getWindows();
    // Appends the window unless it is untitled and at most 37 points high, or already listed by
    // window number; true when appended.
    virtual bool addWindow(const std::shared_ptr<ApplicationWindowModel>& window);
    // Removes that very window model (found by number, then identity) and reports `other`.
    virtual void removeWindow(const std::shared_ptr<ApplicationWindowModel>& window);
    // Quits the application (terminate, then forceTerminate) and posts
    // "NSNotificationNameTerminateApp" with this model; a failed quit is only logged.
    virtual void quitApp();
    // Opens the application by its bundle URL; under "/Volumes" only once folder access is given.
    virtual void openApp();
    // Attach and detach the seven application notices and the observer's run-loop source.
    virtual void startObserving();
    virtual void stopObserving();

    void observeValueForKeyPath(const std::optional<std::string>& keyPath, const std::shared_ptr<mac::NSObject>& object,
                                const mac::Dictionary& change, void* context) override;
    std::string description() const override;

    // Stamps the focused window with the current time when this application is frontmost.
    void stampFocusedWindow();
    // Quits the application (terminate, else forceTerminate) and announces it with `announcer` as
    // the notice's object; an application that already terminated is announced at once. One that
    // takes the request but stays running (it asks the user, who may cancel) is announced only when
    // it ends, so a declined quit leaves it tracked.
    static void quitRunningApp(const std::shared_ptr<mac::NSRunningApplication>& runningApp, const mac::ObjectRef& announcer);
    // Posts "NSNotificationNameTerminateApp" for the application with `announcer` as object.
    static void announceQuit(const std::shared_ptr<mac::NSRunningApplication>& runningApp, const mac::ObjectRef& announcer);

protected:
    explicit ApplicationModel(std::shared_ptr<mac::NSRunningApplication> runningApp);
    void setUp();

private:
    static void observerCallback(const mac::AXObserverRef& observer, const mac::AXUIElementRef& element, const std::string& notification,
                                 void* refcon);
    void handleNotification(const std::string& notification);
    void report(ApplicationNotificationType type);
    std::string name() const;
    bool isFrontmost() const;
    // Observers registered while this process was not trusted hear nothing: once trust is granted
    // (wherever the user grants it) they are registered afresh.
    void followTrust();

    std::shared_ptr<mac::NSRunningApplication> runningApp_;
    std::vector<std::shared_ptr<ApplicationWindowModel>> windows_;
    std::shared_ptr<AXElementWrapper> elementWrapper_;
    NotificationHandler notificationHandler_;
    mac::AXObserverRef observer_;
    bool observingTrusted_ = false;  // the observer was registered while the tool was trusted
    mac::AXUIElementRef element_;
    bool observingLaunch_ = false;
    // getWindows() has run at least once.
    bool windowsRead_ = false;
};

}  // namespace zorvo
