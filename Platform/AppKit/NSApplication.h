#pragma once

#include <memory>
#include <functional>
#include <mutex>
#include <vector>

#include "AppKit/NSAppearance.h"
#include "AppKit/NSEvent.h"
#include "Foundation/NSNotificationCenter.h"
#include "ObjC/NSObject.h"

namespace mac {

class NSMenu;

inline constexpr const char* NSApplicationDidFinishLaunchingNotification = "NSApplicationDidFinishLaunchingNotification";
inline constexpr const char* NSApplicationWillTerminateNotification = "NSApplicationWillTerminateNotification";

class NSApplication;
class NSWindow;

// What the application tells its delegate; every method does nothing unless overridden.
class NSApplicationDelegate {
public:
    virtual ~NSApplicationDelegate() = default;
    virtual void applicationDidFinishLaunching(const std::shared_ptr<NSNotification>&) {}
    virtual void applicationWillTerminate(const std::shared_ptr<NSNotification>&) {}
    virtual bool applicationSupportsSecureRestorableState(const std::shared_ptr<NSApplication>&) { return false; }
};

// This process's application object. Terminating it ends its run and marks the process quit on the
// machine, but leaves the real process alive, so tests can terminate and look at what happened.
class NSApplication : public NSObject {
    MAC_OBJECT(NSApplication)
public:
    static std::shared_ptr<NSApplication> shared();

    // Held weakly, as AppKit does.
    std::shared_ptr<NSApplicationDelegate> delegate() const;
    void setDelegate(const std::shared_ptr<NSApplicationDelegate>& delegate);

    // Finishes launching (delegate, then the notification on the default centre) and runs the main
    // run loop until terminate.
    void run();
    bool isRunning() const;
    // Tells the delegate, posts the will-terminate notification, stops the run and marks this
    // process terminated. Later calls only count.
    void terminate(const ObjectRef& sender);
    bool isTerminated() const;
    int terminateCount() const;

    // The appearance set on the application, else the system's light or dark one. Observable by
    // key-value observing as "effectiveAppearance"; a change reaches every window's views.
    std::shared_ptr<NSAppearance> effectiveAppearance() const;
    std::shared_ptr<NSAppearance> appearance() const;
    void setAppearance(const std::shared_ptr<NSAppearance>& appearance);
    // The system's dark setting changed: the effective appearance follows (when no appearance is
    // set), the views hear of it, and "AppleInterfaceThemeChangedNotification" goes out on the
    // distributed centre.
    void systemAppearanceDidChange();

    // Windows and events.
    std::shared_ptr<NSWindow> keyWindow() const;
    std::shared_ptr<NSWindow> mainWindow() const;
    std::vector<std::shared_ptr<NSWindow>> windows() const;
    bool isActive() const;
    // The user's keyboard navigation setting (System Settings › Keyboard): with it on, Tab reaches
    // every control and buttons take keyboard focus. The global default "AppleKeyboardUIMode", bit 2.
    bool isFullKeyboardAccessEnabled() const;
    // Hands an event of this application to the window it belongs to (mouse: the window under the
    // pointer; keys: the key window).
    void sendEvent(const NSEventRef& event);
    // Performs the action on the target, or, without one, on the first responder of the key window
    // up its chain that responds; false when nobody did.
    bool sendAction(const SEL& action, const std::shared_ptr<NSObject>& target, const std::shared_ptr<NSObject>& sender);

    // Makes this process the frontmost application.
    void activate(bool ignoringOtherApps);

    // The menu bar's menu: each item's submenu is one menu of the bar. Absent until set.
    std::shared_ptr<NSMenu> mainMenu() const;
    void setMainMenu(const std::shared_ptr<NSMenu>& menu);

private:
    NSApplication() = default;
    void appearanceChanged(const std::function<void()>& change);

    mutable std::mutex mutex_;
    std::weak_ptr<NSApplicationDelegate> delegate_;
    std::shared_ptr<NSAppearance> appearance_;
    std::shared_ptr<NSAppearance> reportedAppearance_;
    std::shared_ptr<NSMenu> mainMenu_;  // what key-value observers saw last
    bool running_ = false;
    bool terminated_ = false;
    int terminateCount_ = 0;
};

// Sets the delegate, runs the application and gives its exit status once it has terminated.
int NSApplicationMain(const std::shared_ptr<NSApplicationDelegate>& delegate);

}  // namespace mac
