#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "AppKit/NSEvent.h"
#include "AppKit/NSRunningApplication.h"
#include "AppKit/NSScreen.h"
#include "Foundation/NSNotificationCenter.h"
#include "KZShortcut.h"
#include "Main/DesktopDisplayStyle.h"
#include "ObjC/NSObject.h"

namespace zorvo {

class ApplicationModel;
class DisplayModel;
class DisplayWindowController;

// The switcher controller: follows the running applications and tracks the usable ones, registers
// the switcher hot key, watches mouse-downs and modifier changes to know when a switch ends, holds
// the selection of the switch under way and opens the switcher only while the Accessibility and
// Screen Recording permissions are granted. Reached only through shared(); main thread only.
class DisplayManager : public mac::NSObject {
    MAC_OBJECT(DisplayManager)
public:
    using Entries = std::vector<std::shared_ptr<DisplayModel>>;
    // The switch list: window entries, most recently focused first, then the applications without
    // windows.
    struct DisplayList {
        Entries windows;
        Entries apps;
        // The entries of each panel (see panelEntries), from the one look at the screens that the
        // target's index counts in: a second look may place a window elsewhere.
        std::vector<Entries> panels;
    };

    static constexpr const char* NSNotificationNameChangeFocuesWindow = "NSNotificationNameChangeFocuesWindow";
    static constexpr const char* kRunningAppKey = "runningApp";

    static std::shared_ptr<DisplayManager> shared();
    ~DisplayManager() override;

    // The system applications tracked although they lie outside "/Applications", in comparison order.
    static const std::vector<std::string>& allowedSystemBundleIdentifiers();
    // Where the user is sent to learn how to grant the permissions.
    static const std::string& permissionTutorialLink();

    const std::vector<std::shared_ptr<ApplicationModel>>& appArr() const { return appArr_; }
    const std::vector<std::shared_ptr<DisplayWindowController>>& displayArr() const { return displayArr_; }
    void setDisplayArr(std::vector<std::shared_ptr<DisplayWindowController>> panels) { displayArr_ = std::move(panels); }
    const std::shared_ptr<DisplayWindowController>& displayWC() const { return displayWC_; }
    void setDisplayWC(std::shared_ptr<DisplayWindowController> panel) { displayWC_ = std::move(panel); }
    const std::shared_ptr<DisplayModel>& previousDisplayModel() const { return previousDisplayModel_; }
    void setPreviousDisplayModel(std::shared_ptr<DisplayModel> entry) { previousDisplayModel_ = std::move(entry); }
    const std::shared_ptr<DisplayModel>& currentDisplayModel() const { return currentDisplayModel_; }
    void setCurrentDisplayModel(std::shared_ptr<DisplayModel> entry) { currentDisplayModel_ = std::move(entry); }
    // The target: what is activated when the switcher closes.
    const std::shared_ptr<DisplayModel>& nextDisplayModel() const { return nextDisplayModel_; }
    void setNextDisplayModel(std::shared_ptr<DisplayModel> entry) { nextDisplayModel_ = std::move(entry); }
    bool isShowing() const { return isShowing_; }
    void setShowing(bool showing) { isShowing_ = showing; }
    // The target's position among the entries as the panels show them.
    std::int64_t currentIndex() const { return currentIndex_; }
    void setCurrentIndex(std::int64_t index) { currentIndex_ = index; }
    bool skipAuth() const { return skipAuth_; }
    // The entry the cells show as selected while the pointer rests nowhere: the window focused
    // before the frontmost one when the settings ask for it, else the frontmost one.
    std::shared_ptr<DisplayModel> defaultDisplayModel() const;

    // Follows the running applications, registers the hot key and the monitors, subscribes.
    virtual void start();
    // Undoes start().
    virtual void stop();
    virtual void loadRunningApps();
    // True when the application passed the tracking tests and got a model.
    virtual bool addRunningApp(const std::shared_ptr<mac::NSRunningApplication>& app);
    // True when models with the application's bundle identifier were dropped.
    virtual bool removeRunningApp(const std::shared_ptr<mac::NSRunningApplication>& app);
    virtual void registerNotifications();
    // True when Accessibility and Screen Recording are granted; otherwise the permission window comes.
    virtual bool checkPermissions();

    // Opens the switcher; while it is up and `reload` is false, moves the target one entry on
    // instead; with `reload` it builds list and panels anew. (Defined beside the panels.)
    virtual void show(bool reload);
    // Moves the target through the entries the panels show (see the overload below).
    virtual void moveSelection(std::int64_t step, bool wrap);
    // Builds the switch list from the tracked applications and sets the first target.
    virtual DisplayList buildDisplayList();
    // Replaces the per-screen panels by new, hidden ones, one per screen. (Defined beside the panels.)
    virtual void rebuildScreenPanels();
    // Closes the switcher and activates the target. (Defined beside the panels.)
    virtual void hideAndActivate();

    // Replaces every hot key of the tool by the current settings' one, whose press opens the switcher.
    void registerHotKey();
    // The hot key registered last: it stays in force, and its modifiers end a switch, until the next
    // registration, whatever the settings hold meanwhile. Absent when the settings named none.
    const std::shared_ptr<kz::KZShortcut>& hotKeyInForce() const { return hotKeyInForce_; }
    // What a press of the switcher hot key does.
    void showFromHotKey();

    // The entries each panel holds, in panel order: the single panel's, or the per-screen panels'
    // (empty lists included). (Defined beside the panels.)
    virtual std::vector<Entries> shownEntries() const;
    // The entries of the list as the panels show them, one list per panel in panel order: one list
    // in the single style; else one per screen of `screens` with the windows that lie on it, the
    // main screen's followed by the applications. A window on no screen is on no panel.
    static std::vector<Entries> panelEntries(const DisplayList& list, const std::vector<std::shared_ptr<mac::NSScreen>>& screens);
    // moveSelection over panels holding these entries.
    void moveSelection(std::int64_t step, bool wrap, const std::vector<Entries>& panels);
    // Where a move lands among panels holding `counts` entries; absent when nothing moves.
    static std::optional<std::int64_t> movedIndex(DesktopDisplayStyle style, const std::vector<std::size_t>& counts, std::int64_t currentIndex,
                                                  std::int64_t step, bool wrap);

    void observeValueForKeyPath(const std::optional<std::string>& keyPath, const std::shared_ptr<mac::NSObject>& object,
                                const mac::Dictionary& change, void* context) override;

private:
    DisplayManager() = default;
    void onGlobalMouseDown();
    void onFlagsChanged(const mac::NSEventRef& event);
    void onTerminateApp(const std::shared_ptr<mac::NSNotification>& notification);
    void onActiveSpaceChanged();
    void onRunningApplicationsChanged(const mac::Dictionary& change);
    // Why the application is not tracked; absent when it passes every test.
    std::optional<std::string> trackingRefusal(const mac::NSRunningApplication& app) const;
    // The hot key in force is held now, or it holds none of the four modifiers.
    bool hotKeyModifiersHeld() const;

    // Drops every tracked application.
    void untrackAll();

    std::vector<std::shared_ptr<ApplicationModel>> appArr_;
    // The bundle identifiers of appArr_ (every tracked application has one), so the test for one
    // tracked already looks at no model.
    std::unordered_set<std::string> trackedIdentifiers_;
    std::vector<std::shared_ptr<DisplayWindowController>> displayArr_;
    std::shared_ptr<DisplayWindowController> displayWC_;
    std::shared_ptr<DisplayModel> previousDisplayModel_;
    std::shared_ptr<DisplayModel> currentDisplayModel_;
    std::shared_ptr<DisplayModel> nextDisplayModel_;
    bool isShowing_ = false;
    std::int64_t currentIndex_ = 0;
    bool skipAuth_ = false;
    std::shared_ptr<kz::KZShortcut> hotKeyInForce_;
};

}  // namespace zorvo
