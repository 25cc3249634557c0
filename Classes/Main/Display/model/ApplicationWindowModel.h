#pragma once

#include <atomic>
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
//
// What it reads of its window it keeps, so the switch asks the application no more than it must:
// - the window number, read when the model is made (knownWindowNumber);
// - the title, size and position, each a value read (a failed read is never kept). Within one
//   building of the switch list (ListBuilding) each is read at most once; and one whose notice
//   (titleChanged, resized, moved) was registered while the tool was trusted stays current until
//   that notice comes, a resize bringing the new size with it. Outside a building every fact is
//   read when it is asked for. A change of trust may have cost notices: what they kept is read
//   again from then on.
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
    // Asked of the window now: 0 when it cannot be read (a closed window's, for one).
    std::uint32_t windowNumber() const;
    // The number as first read, when the model was made, without asking the window again: an
    // element stands for one window, whose number never changes, and numbers are never given twice,
    // so comparing these tells what comparing fresh reads would. 0 when it could not be read then.
    std::uint32_t knownWindowNumber() const { return number_.load(std::memory_order_relaxed); }
    // Whether the window's destruction will be reported: false when the notice could not be registered.
    bool hearsDestruction() const { return hearsDestruction_; }

    // "AXTitle" when not empty, else the application's name, else empty.
    virtual std::string title();
    // The title as last read, composed as title() composes it, without asking the window; absent
    // when it was never read.
    std::optional<std::string> knownTitle() const;
    // "AXSize", (0, 0) when it cannot be read; "AXPosition", absent when it cannot be read.
    mac::CGSize size();
    std::optional<mac::CGPoint> position();
    // The tool's trust has changed: the notices the window's facts relied on may have been missed.
    void forgetNoticeKeptFacts();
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
    // Activates the application ignoring others, then raises the window 0.05 s later (and, when asked,
    // brings it back from the Dock).
    void activateAndRaise(bool bringBackFromDock);
    bool hasButtonOrMenuItem(const std::string& button, std::int64_t modifiers, const std::string& cmdChar);
    std::string composedTitle(const std::optional<std::string>& windowTitle) const;

    // A fact of the window as last read.
    template <typename T>
    struct Fact {
        std::optional<T> value;
        std::uint64_t building = 0;  // the building it was read in; 0 outside one
        bool keptByNotice = false;   // its notice was heard under trust, and has not come since
    };
    // The fact as it stands for the window now: kept, or read afresh and kept.
    template <typename T, typename Read>
    std::optional<T> known(Fact<T>& fact, bool noticeHeard, Read read);

    std::weak_ptr<ApplicationModel> app_;
    std::optional<mac::CGPoint> lastMousePoint_;
    std::shared_ptr<AXElementWrapper> elementWrapper_;
    mac::AXObserverRef observer_;
    mac::AXUIElementRef element_;
    NotificationHandler notificationHandler_;
    std::optional<double> lastFocusedTimeInterval_;
    bool hearsDestruction_ = false;
    mutable std::atomic<std::uint32_t> number_{0};  // read on the pictures' queue too
    Fact<std::string> title_;  // "AXTitle" as read, empty or not
    Fact<mac::CGSize> size_;
    Fact<mac::CGPoint> position_;
    // Which of the notices that keep the facts current were registered while the tool was trusted.
    bool hearsTitle_ = false, hearsResize_ = false, hearsMove_ = false;
};

}  // namespace zorvo
