#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Carbon/CarbonEvents.h"
#include "CoreGraphics/CGEventTap.h"
#include "Dispatch/DispatchSourceTimer.h"
#include "Foundation/NSNotificationCenter.h"
#include "KZHotKey.h"
#include "KZShortcut.h"
#include "KZShortcutConfig.h"
#include "ObjC/NSObject.h"

namespace mac {
class NSMenu;
}

namespace kz {

// The process's system-wide hot keys: each registered shortcut runs its action on the main queue
// whenever the user presses it, in any application. Carbon serves them; on macOS 15.0 up to, but not
// including, 15.3 (the fallback window), which refuses hot keys whose only modifiers are Option or
// Option-Shift, a key-down event tap serves those instead while the process is trusted for
// Accessibility, and a press it serves mutes the system alert volume until the next system beep.
// Such a shortcut registered before the user grants that trust waits for it, and the tap serves it
// from the first tick of the monitor that finds the process trusted. The tap is installed only while
// it serves a shortcut. Presses of paused shortcuts are ignored. Main thread only.
class KZShortcutManager : public mac::NSObject {
    MAC_OBJECT(KZShortcutManager)
public:
    using HotKeyTable = std::unordered_map<std::shared_ptr<KZShortcut>, std::shared_ptr<KZHotKey>, KZShortcutHash, KZShortcutEqual>;
    static inline const mac::SEL systemBeepNotificationSelector = "systemBeepNotification";

    // Made on first use: installs the Carbon handler and, in the fallback window, starts the tap
    // monitor and listens for "com.apple.systemBeep".
    static std::shared_ptr<KZShortcutManager> shared();
    // Removes the handler, cancels the monitor and, in the fallback window, the tap and the notice.
    ~KZShortcutManager() override;

    // fourCharCode("KZHK"): the signature of every hot key of the system.
    static std::uint32_t hotKeySignature();
    // fourCharCode("ssvl"): Audio Toolbox's system alert volume.
    static std::uint32_t alertVolumePropertyID();
    // The key in the strings table "KZShortcutManager" of the kit, the key itself when missing.
    static std::string localizedString(const std::string& key);
    // macOS 15.0 or later, and not 15.3 or later.
    static bool inFallbackWindow();

    // The checks before a shortcut is registered. Usable: one of F1 to F20, or holding Control,
    // Option or Command.
    static bool valid(const KZShortcut& shortcut);
    // An item of the menu or of its submenus at any depth has it as key equivalent (an upper-case
    // equivalent holds Shift); a key without equivalent text matches nothing.
    static bool alreadyTaken(const KZShortcut& shortcut, const std::shared_ptr<mac::NSMenu>& menu);
    // An enabled symbolic hot key of the system has it, or the application's main menu does.
    static bool alreadyTakenBySystem(const KZShortcut& shortcut);
    static bool optionModifierInvalidInCurrentSystem();
    // Outside the fallback window, no Option (or Option-Shift) shortcut, Option-Space, or trusted
    // for Accessibility; a list passes when each of its shortcuts does.
    static bool validWithOptionModifier(const KZShortcut& shortcut);
    static bool validWithOptionModifier(const std::vector<std::shared_ptr<KZShortcut>>& shortcuts);
    static bool accessibilityIsEnabled();
    // Offers the Accessibility permission (the application then quits a second later) or the
    // removal of the Option shortcuts, which `clear` does.
    static void showAuthAccessibilityOrClearAlertForOptionModifier(const std::function<void()>& clear);

    // True when the shortcut is now served, by Carbon or by the event tap. An Option shortcut that
    // only the tap could serve, registered without trust, gives false and waits for the trust.
    virtual bool registerShortcut(const std::shared_ptr<KZShortcut>& shortcut, std::function<void()> action);
    // Served now; a shortcut waiting for trust is not yet.
    virtual bool isRegisterd(const std::shared_ptr<KZShortcut>& shortcut) const;
    // Ends the registration of every equal shortcut (waiting or served) and forgets it among the
    // paused ones.
    virtual void unregister(const std::shared_ptr<KZShortcut>& shortcut);
    virtual void unregisterAllShortcuts();
    virtual void pauseMonitor(const std::shared_ptr<KZShortcut>& shortcut);
    virtual void continueMonitor(const std::shared_ptr<KZShortcut>& shortcut);
    virtual void pauseMonitor(const std::vector<std::shared_ptr<KZShortcut>>& shortcuts);
    virtual void continueMonitor(const std::vector<std::shared_ptr<KZShortcut>>& shortcuts);
    virtual void continueMonitorAllShortcuts();

    const std::shared_ptr<KZShortcutConfig>& config() const { return config_; }
    const mac::EventHandlerRef& eventHandler() const { return eventHandler_; }
    const HotKeyTable& hotKeys() const { return hotKeys_; }
    // The shortcuts kept for the tap until the process is trusted.
    const HotKeyTable& waitingHotKeys() const { return waitingHotKeys_; }
    const std::vector<std::shared_ptr<KZShortcut>>& ignoreHotKeys() const { return ignoreHotKeys_; }
    const mac::CFRunLoopSourceRef& runloopSource() const { return runloopSource_; }
    const mac::CFMachPortRef& tap() const { return tap_; }
    const std::shared_ptr<mac::DispatchSourceTimer>& timer() const { return timer_; }
    bool isAlertMuted() const { return isAlertMuted_; }
    float savedAlertVolume() const { return savedAlertVolume_; }

    // In the fallback window: a one-second timer on a global queue that keeps the tap installed
    // while the process is trusted and the tap has a shortcut to serve, and removes it otherwise.
    virtual void startTapMonitor();
    virtual bool installEventTap();
    virtual void removeEventTap();
    // A Carbon hot-key press: queues the action of the registration it names, unless paused.
    virtual void handleHotKeyEvent(mac::EventRef event);
    // A key-down the tap saw with Option held: queues the actions of the shortcuts with that key and
    // exactly these modifiers; true when it queued any, and the key-down is then swallowed.
    virtual bool handleTapKeyDown(mac::CGEventFlags flags, std::uint16_t keyCode);

    // The callbacks the manager hands to Carbon and Core Graphics, with itself as user data.
    static mac::OSStatus hotKeyEventHandler(mac::EventHandlerCallRef nextHandler, mac::EventRef event, void* userData);
    static mac::CGEventRef eventTapCallback(mac::CGEventTapProxy proxy, mac::CGEventType type, mac::CGEventRef event, void* userInfo);
    mac::CGEventRef handleTapEvent(mac::CGEventType type, const mac::CGEventRef& event);
    // A system beep was heard: the alert volume a tap press muted comes back.
    void systemBeepNotification();
    // Activates the application and warns that Option shortcuts need Accessibility here; its first
    // button opens the pane. The recorder warns the same way when the user types such a shortcut.
    void askForAccessibility();

private:
    KZShortcutManager();
    static std::shared_ptr<KZShortcutManager> make();
    void start();
    // A record with the next identifier and, when Carbon takes the shortcut, its registration.
    std::shared_ptr<KZHotKey> makeHotKey(const KZShortcut& shortcut);
    void refreshEventTap();
    // Stores the record under the shortcut, replacing an equal one's, which ends its own registration
    // after the new one was made.
    static void store(HotKeyTable& table, const std::shared_ptr<KZShortcut>& shortcut, std::shared_ptr<KZHotKey> record);
    // A stored shortcut has no Carbon registration, or one waits for trust: the tap has work.
    bool tapHasWork() const;
    // Removes the tap once no shortcut needs it.
    void removeEventTapWhenIdle();
    void openAccessibilityPrivacy();
    bool isIgnored(const KZShortcut& shortcut) const;
    void muteAlertVolume();
    void restoreAlertVolume();

    std::shared_ptr<KZShortcutConfig> config_;
    mac::EventHandlerRef eventHandler_;
    HotKeyTable hotKeys_;
    HotKeyTable waitingHotKeys_;
    std::vector<std::shared_ptr<KZShortcut>> ignoreHotKeys_;
    mac::CFRunLoopSourceRef runloopSource_;
    mac::CFMachPortRef tap_;
    std::shared_ptr<mac::DispatchSourceTimer> timer_;
    bool isAlertMuted_ = false;
    float savedAlertVolume_ = 0;
    mac::ObjectRef terminateObserver_;
};

}  // namespace kz
