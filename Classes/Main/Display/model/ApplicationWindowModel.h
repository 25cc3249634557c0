#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "AppKit/NSImage.h"
#include "ApplicationServices/AXObserver.h"
#include "ApplicationServices/AXUIElement.h"
#include "CoreGraphics/CGGeometry.h"
#include "Main/Display/model/AXElementWrapper.h"
#include "ObjC/NSObject.h"

namespace zorvo {

class ApplicationModel;

// The window events a window model reports upward (`none` is never reported).
enum class ApplicationWindowNotificationType { none, moved, titleChanged, resized, miniaturized, deminiaturized, destroyed };

// The per-window operations; the round buttons of a cell carry the first four.
enum class OperateButtonType : std::uint8_t { quit = 0, close = 1, mini = 2, fullscreen = 3, activate = 4 };

// The window-server number of a window element as the switcher compares them: 0 when it cannot be read.
std::uint32_t WindowNumber(const mac::AXUIElementRef& element);

// One window of a tracked application: its element and observer, when it last had the focus, where
// the mouse was when it last moved, and the switcher's operations on it. Main thread only.
class ApplicationWindowModel : public mac::NSObject {
    MAC_OBJECT(ApplicationWindowModel)
public:
    using NotificationHandler =
        std::function<void(const std::shared_ptr<ApplicationWindowModel>& window, ApplicationWindowNotificationType type)>;

    // Wraps the element and points back to the application weakly; a window with a non-zero number
    // gets its own observer.
    static std::shared_ptr<ApplicationWindowModel> make(const std::shared_ptr<ApplicationModel>& app, mac::AXUIElementRef element);
    ~ApplicationWindowModel() override;

    std::shared_ptr<ApplicationModel> app() const { return app_.lock(); }
    const std::optional<mac::CGPoint>& lastMousePoint() const { return lastMousePoint_; }
    const std::shared_ptr<AXElementWrapper>& elementWrapper() const { return elementWrapper_; }
    const mac::AXObserverRef& observer() const { return observer_; }
    const mac::AXUIElementRef& element() const { return element_; }
    const NotificationHandler& notificationHandler() const { return notificationHandler_; }
    void setNotificationHandler(NotificationHandler handler) { notificationHandler_ = std::move(handler); }
    const std::optional<double>& lastFocusedTimeInterval() const { return lastFocusedTimeInterval_; }
    void setLastFocusedTimeInterval(std::optional<double> time) { lastFocusedTimeInterval_ = time; }
    std::uint32_t windowNumber() const { return WindowNumber(element_); }
    // Whether the window's destruction will be reported: false when the notice could not be registered.
    bool hearsDestruction() const { return hearsDestruction_; }

    // "AXTitle" when not empty, else the application's name, else empty.
    virtual std::string title();
    virtual bool hasFullScreenButton();
    virtual bool hasCloseButton();
    // The application's icon (or the icon of the window's process), at 128 × 128 when it has a
    // representation for that size.
    virtual mac::NSImageRef icon();
    // A picture of the window for an area of `size` points, sized by the settings' display mode and
    // captured off the main thread, its pixels at `scale` per point (as the area shows them); the
    // completion runs once on the main thread, with nothing when no picture can be made (at once when
    // the area or the window has no size).
    virtual void captureScreenshot(mac::CGSize size, std::function<void(const mac::NSImageRef&)> completion, mac::CGFloat scale = 1);
    virtual void operateWithType(OperateButtonType type);
    virtual void quitApp();
    virtual void closeWindow();
    virtual void addWindowObserver();

    std::string description() const override;

protected:
    ApplicationWindowModel(const std::shared_ptr<ApplicationModel>& app, mac::AXUIElementRef element);

private:
    static void observerCallback(const mac::AXObserverRef& observer, const mac::AXUIElementRef& element, const std::string& notification,
                                 void* refcon);
    void handleNotification(const std::string& notification);
    void report(ApplicationWindowNotificationType type);
    // Sets a truth attribute of the window to the opposite of what it reads (false when unreadable).
    void toggle(const std::string& attribute);
    // Activates the application ignoring others, then raises the window 0.05 s later.
    void activateAndRaise();
    bool hasButtonOrMenuItem(const std::string& button, std::int64_t modifiers, const std::string& cmdChar);

    std::weak_ptr<ApplicationModel> app_;
    std::optional<mac::CGPoint> lastMousePoint_;
    std::shared_ptr<AXElementWrapper> elementWrapper_;
    mac::AXObserverRef observer_;
    mac::AXUIElementRef element_;
    NotificationHandler notificationHandler_;
    std::optional<double> lastFocusedTimeInterval_;
    bool hearsDestruction_ = false;
};

}  // namespace zorvo
