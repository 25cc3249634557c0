/*
 * Keeps the process's global shortcuts. registerShortcut asks Carbon for a hot key through
 * makeHotKey and stores the record in hotKeys_, and the handler that start installs maps each
 * press back to its record by signature and identifier, then queues the action on the main queue.
 * In the fallback window, an Option or Option-Shift shortcut that Carbon refuses is served by a
 * key-down event tap instead, or parked in waitingHotKeys_ until the one-second monitor finds the
 * process trusted and moves it over. ignoreHotKeys_ holds paused shortcuts, which both paths skip,
 * and removeEventTapWhenIdle drops the tap once no record needs it. A press the tap swallows mutes
 * the system alert volume, and the next system beep notice or the application's termination
 * restores it.
 */
#include "KZShortcutManager.h"

#include <algorithm>

#include "AppKit/NSAlert.h"
#include "AppKit/NSApplication.h"
#include "AppKit/NSWorkspace.h"
#include "ApplicationServices/AXProcessTrust.h"
#include "AudioToolbox/AudioServices.h"
#include "Carbon/EventHotKeys.h"
#include "CoreGraphics/CGEvent.h"
#include "Dispatch/DispatchQueue.h"
#include "Dispatch/RunLoop.h"
#include "Foundation/NSDistributedNotificationCenter.h"
#include "Foundation/ProcessInfo.h"
#include "KZKit/FourCharCode.h"
#include "KZKit/KZResources.h"
#include "KZKit/PrintLine.h"
#include "KZKit/PrivacyPanes.h"
#include "KZKit/SystemAlertVolume.h"
#include "KZKit/ModifierFlags.h"
#include "KZKit/PointerRelease.h"
#include "ObjC/SharedInstance.h"

namespace kz {

using namespace mac;

// Registers the selector as an Objective-C method so the distributed notification center, which
// start subscribes with this selector, can reach systemBeepNotification.
MAC_OBJECT_IMPL(KZShortcutManager, NSObject, [](ObjCClass& c) {
    c.addMethod(KZShortcutManager::systemBeepNotificationSelector, [](NSObject& self, const Value&) {
        static_cast<KZShortcutManager&>(self).systemBeepNotification();
        return Value();
    });
})

namespace {
constexpr std::uint64_t kShiftBit = 0x20000, kOptionBit = 0x80000;
constexpr CGEventMask kKeyDownMask = CGEventMaskBit(kCGEventKeyDown);
// Seconds between ticks of the tap monitor, also the delay before its first repeat.
constexpr double kTapMonitorInterval = 1.0;

// Option alone or with Shift, and nothing else above the device bits (no Function key either).
bool isOptionShortcut(const KZShortcut& shortcut) { return ((shortcut.modifierFlags() | kShiftBit) & ~0xFFFFull) == (kOptionBit | kShiftBit); }
}  // namespace

std::shared_ptr<KZShortcutManager> KZShortcutManager::shared() {
    // Function-local static: built once, on the first call. make() runs start(), which asserts the
    // main thread, so the first call must come from the main thread.
    static const SharedInstance<KZShortcutManager> instance([] { return make(); });
    return instance.get();
}

KZShortcutManager::KZShortcutManager() : config_(KZShortcutConfig::make()) {}

std::shared_ptr<KZShortcutManager> KZShortcutManager::make() {
    auto manager = alloc<KZShortcutManager>();
    // start hands out self<KZShortcutManager>() and weak references to it, so it runs on the
    // finished, shared-owned object rather than inside the constructor.
    manager->start();
    return manager;
}

void KZShortcutManager::start() {
    assertMainThread();
    EventTypeSpec pressed{kEventClassKeyboard, kEventHotKeyPressed};
    // The manager itself is the user data. The handler sits on the event dispatcher target, the
    // same target makeHotKey registers every hot key with. On failure eventHandler_ is reset, so
    // the destructor does not remove it, and presses of registered hot keys then never reach
    // handleHotKeyEvent.
    if (InstallEventHandler(GetEventDispatcherTarget(), hotKeyEventHandler, 1, &pressed, this, &eventHandler_) != noErr) {
        PrintLine("InstallEventHandler Error");
        eventHandler_.reset();
    }
    // Outside the fallback window there is neither a tap monitor nor a beep observer, and
    // registerShortcut never takes the tap path.
    if (inFallbackWindow()) {
        startTapMonitor();
        NSDistributedNotificationCenter::defaultCenter()->addObserver(self<KZShortcutManager>(), systemBeepNotificationSelector, std::string(kAudioServicesSystemBeepNotification), nullptr);
    }
    // A volume a tap press muted comes back however the application quits: nobody else would give
    // the user their setting back.
    std::weak_ptr<KZShortcutManager> weak = self<KZShortcutManager>();
    // The token is kept so the destructor can remove the block observer. The block holds the
    // manager weakly, so the observer does not keep it alive.
    terminateObserver_ = NSNotificationCenter::defaultCenter()->addObserverForName(NSApplicationWillTerminateNotification, nullptr, nullptr,
                                                                                  [weak](const auto&) {
                                                                                      if (auto manager = weak.lock()) manager->restoreAlertVolume();
                                                                                  });
}

KZShortcutManager::~KZShortcutManager() {
    // Removal is guarded because eventHandler_ is reset when installation failed.
    if (eventHandler_) RemoveEventHandler(eventHandler_);
    // Cancelled first, so no tick can queue another refreshEventTap that would reinstall the tap
    // removed next.
    if (timer_) {
        timer_->cancel();
        timer_.reset();
    }
    removeEventTap();
    NSDistributedNotificationCenter::defaultCenter()->removeObserver(this);
    if (terminateObserver_) NSNotificationCenter::defaultCenter()->removeObserver(terminateObserver_.get());
}

std::uint32_t KZShortcutManager::hotKeySignature() { return fourCharCode("KZHK"); }
std::uint32_t KZShortcutManager::alertVolumePropertyID() { return fourCharCode("ssvl"); }
std::string KZShortcutManager::localizedString(const std::string& key) { return KitLocalizedString(key, "KZShortcutManager"); }

bool KZShortcutManager::inFallbackWindow() {
    const auto& info = ProcessInfo::processInfo();
    // Example: 15.2 gives true and false, so it returns true; 15.3 fails the second test; 14.x
    // fails the first.
    return info.isOperatingSystemAtLeastVersion({15, 0, 0}) && !info.isOperatingSystemAtLeastVersion({15, 3, 0});
}

std::shared_ptr<KZHotKey> KZShortcutManager::makeHotKey(const KZShortcut& shortcut) {
    // A record is returned whether or not Carbon accepts the shortcut. Its hotKeyRef stays empty
    // on failure, which registerShortcut and tapHasWork both test.
    auto record = KZHotKey::make();
    EventHotKeyRef ref;
    // The signature lets handleHotKeyEvent ignore hot keys that are not this manager's, and
    // carbonID is what it matches records by.
    EventHotKeyID id{hotKeySignature(), record->carbonID()};
    if (RegisterEventHotKey(shortcut.carbonKeyCode(), shortcut.carbonFlags(), id, GetEventDispatcherTarget(), kEventHotKeyNoOptions, &ref) == noErr)
        record->setHotKeyRef(ref);
    return record;
}

// Paths: Carbon accepts, and the record is stored. Carbon refuses a shortcut that is not an Option
// one, or refuses it outside the window: false. It is trusted but the tap cannot be made: false.
// It is trusted and the tap runs: a record without registration is stored, for the tap. It is not
// trusted: the shortcut is parked in waitingHotKeys_, the user is asked, and the result is false.
bool KZShortcutManager::registerShortcut(const std::shared_ptr<KZShortcut>& shortcut, std::function<void()> action) {
    assertMainThread();
    if (!shortcut) return false;
    auto record = makeHotKey(*shortcut);
    if (!record->hotKeyRef()) {
        if (!isOptionShortcut(*shortcut) || !inFallbackWindow()) return false;
        bool trusted = AXIsProcessTrusted();
        if (trusted && !installEventTap()) return false;
        record = KZHotKey::make();  // served by the tap: a record of its own, without a registration
        if (!trusted) {
            // Kept for the tap: once the user has granted the trust the monitor serves it, without
            // anyone registering it again.
            record->setAction(std::move(action));
            store(waitingHotKeys_, shortcut, std::move(record));
            // Blocks on a modal alert before returning false.
            askForAccessibility();
            return false;
        }
    }
    record->setAction(std::move(action));
    // Without this, a later refreshEventTap would move the stale waiting record over the one just
    // stored.
    waitingHotKeys_.erase(shortcut);
    store(hotKeys_, shortcut, std::move(record));
    // Carbon may have taken over the last shortcut the tap served.
    removeEventTapWhenIdle();
    return true;
}

void KZShortcutManager::store(HotKeyTable& table, const std::shared_ptr<KZShortcut>& shortcut, std::shared_ptr<KZHotKey> record) {
    // The record an equal shortcut had goes after the new registration is made, and ends its own.
    std::shared_ptr<KZHotKey> replaced;
    // Erase, then emplace, rather than assigning: with the equality functor, emplace on an equal
    // key would keep the old entry. Erasing also stores the new shortcut pointer as key.
    if (auto it = table.find(shortcut); it != table.end()) {
        replaced = it->second;
        table.erase(it);
    }
    table.emplace(shortcut, std::move(record));
}

// Only served shortcuts count; waitingHotKeys_ is not consulted.
bool KZShortcutManager::isRegisterd(const std::shared_ptr<KZShortcut>& shortcut) const { return shortcut && hotKeys_.count(shortcut) > 0; }

void KZShortcutManager::unregister(const std::shared_ptr<KZShortcut>& shortcut) {
    assertMainThread();
    if (!shortcut) return;
    // Erasing the record ends its Carbon registration, the same way store relies on for a replaced
    // record.
    hotKeys_.erase(shortcut);
    waitingHotKeys_.erase(shortcut);
    // Forgets the shortcut among the paused ones too, so registering it again later is not
    // silently ignored.
    continueMonitor(shortcut);
    removeEventTapWhenIdle();
}

void KZShortcutManager::unregisterAllShortcuts() {
    assertMainThread();
    hotKeys_.clear();
    waitingHotKeys_.clear();
    // Unlike unregister, this clears the whole pause list, including paused shortcuts that were
    // never registered.
    ignoreHotKeys_.clear();
    removeEventTapWhenIdle();
}

void KZShortcutManager::pauseMonitor(const std::shared_ptr<KZShortcut>& shortcut) {
    // Null is ignored, and an equal shortcut already paused is not added twice.
    if (shortcut && !isIgnored(*shortcut)) ignoreHotKeys_.push_back(shortcut);
}

void KZShortcutManager::continueMonitor(const std::shared_ptr<KZShortcut>& shortcut) {
    if (!shortcut) return;
    // Removes every equal entry. Entries are never null, because pauseMonitor filters null out.
    std::erase_if(ignoreHotKeys_, [&](const std::shared_ptr<KZShortcut>& ignored) { return ignored->isEqual(shortcut.get()); });
}

void KZShortcutManager::pauseMonitor(const std::vector<std::shared_ptr<KZShortcut>>& shortcuts) {
    for (const auto& shortcut : shortcuts) pauseMonitor(shortcut);
}

void KZShortcutManager::continueMonitor(const std::vector<std::shared_ptr<KZShortcut>>& shortcuts) {
    for (const auto& shortcut : shortcuts) continueMonitor(shortcut);
}

void KZShortcutManager::continueMonitorAllShortcuts() { ignoreHotKeys_.clear(); }

bool KZShortcutManager::isIgnored(const KZShortcut& shortcut) const {
    // Matched by isEqual, not by pointer, so a different object with the same key and modifiers is
    // also ignored.
    return std::any_of(ignoreHotKeys_.begin(), ignoreHotKeys_.end(), [&](const auto& ignored) { return ignored->isEqual(&shortcut); });
}

void KZShortcutManager::askForAccessibility() {
    // Activated first so the modal alert comes to the front even when another application was
    // active.
    NSApplication::shared()->activate(true);
    auto alert = NSAlert::make();
    alert->setAlertStyle(NSAlertStyleWarning);
    alert->setMessageText(localizedString("Kind tips"));
    alert->setInformativeText(localizedString("Accessibility Tips"));
    alert->addButtonWithTitle(localizedString("To Authorize"));
    alert->addButtonWithTitle(localizedString("Cancel"));
    if (alert->runModal() == NSAlertFirstButtonReturn) openAccessibilityPrivacy();
}

void KZShortcutManager::openAccessibilityPrivacy() {
    PostMouseUpAtPointer();
    if (auto pane = URL::make(kAccessibilityPane)) NSWorkspace::shared()->openURL(*pane);
}

void KZShortcutManager::startTapMonitor() {
    // The guard keeps a second call from replacing a running timer. Outside the window no timer
    // exists.
    if (!inFallbackWindow() || timer_) return;
    timer_ = DispatchSourceTimer::make(DispatchQueue::global(DispatchQoS::default_));
    // Fires at once, then every kTapMonitorInterval seconds.
    timer_->schedule(0, kTapMonitorInterval, kTapMonitorInterval);
    std::weak_ptr<KZShortcutManager> weak = self<KZShortcutManager>();
    // On the global queue the handler only looks whether the manager lives: taking a strong
    // reference there could make it the last one, and the manager belongs to the main thread.
    timer_->setEventHandler([weak] {
        // The check only avoids queueing work for a manager that is gone; the real lock happens on
        // the main queue.
        if (weak.expired()) return;
        DispatchQueue::main().async([weak] {
            if (auto manager = weak.lock()) manager->refreshEventTap();
        });
    });
    timer_->resume();
}

void KZShortcutManager::refreshEventTap() {
    // Every key-down of the system waits for the tap's answer: no tap without trust or without a
    // shortcut for it.
    if (!AXIsProcessTrusted() || !tapHasWork()) {
        removeEventTap();
        return;
    }
    // When the tap cannot be made, the waiting records stay where they are and the next tick tries
    // again.
    if (!installEventTap()) return;
    // store replaces any equal served entry. The map is cleared right after, since its values are
    // now moved-from.
    for (auto& [shortcut, record] : waitingHotKeys_) store(hotKeys_, shortcut, std::move(record));
    waitingHotKeys_.clear();
}

bool KZShortcutManager::tapHasWork() const {
    // Example: one stored record whose hotKeyRef is empty means the tap has work; every record
    // registered with Carbon and nothing waiting means it has none.
    return !waitingHotKeys_.empty() || std::any_of(hotKeys_.begin(), hotKeys_.end(), [](const auto& entry) { return !entry.second->hotKeyRef(); });
}

void KZShortcutManager::removeEventTapWhenIdle() {
    if (!tapHasWork()) removeEventTap();
}

bool KZShortcutManager::installEventTap() {
    // runloopSource_ marks an installed tap, so repeated calls do not create a second one.
    if (runloopSource_) return true;
    // A head-inserted, default (not listen-only) tap at the HID level sees key-downs before
    // applications do, and may drop them by returning null.
    tap_ = CGEventTapCreate(kCGHIDEventTap, kCGHeadInsertEventTap, kCGEventTapOptionDefault, kKeyDownMask, eventTapCallback, this);
    if (!tap_) return false;
    runloopSource_ = CFMachPortCreateRunLoopSource(nullptr, tap_, 0);
    // The current run loop: everything here runs on the main one.
    RunLoop::main().addSource(runloopSource_, RunLoopDefaultMode);
    return runloopSource_ != nullptr;
}

void KZShortcutManager::removeEventTap() {
    if (runloopSource_) {
        RunLoop::main().removeSource(runloopSource_, RunLoopDefaultMode);
        runloopSource_.reset();
    }
    if (tap_) {
        // Disabled before release, so no callback arrives for a tap that is being torn down.
        CGEventTapEnable(tap_, false);
        tap_.reset();
    }
}

OSStatus KZShortcutManager::hotKeyEventHandler(EventHandlerCallRef, EventRef event, void* userData) {
    // eventNotHandledErr passes the event on to the next handler; noErr ends its dispatch.
    if (!event || !userData) return eventNotHandledErr;
    static_cast<KZShortcutManager*>(userData)->handleHotKeyEvent(event);
    return noErr;
}

void KZShortcutManager::handleHotKeyEvent(EventRef event) {
    if (GetEventClass(event) != kEventClassKeyboard) return;
    EventHotKeyID id{};
    // Events without a readable hot-key ID are dropped quietly.
    if (GetEventParameter(event, kEventParamDirectObject, typeEventHotKeyID, nullptr, sizeof id, nullptr, &id) != noErr) return;
    if (id.signature != hotKeySignature()) return;
    // Every record whose carbonID matches is checked, and its action is queued on the main queue
    // rather than run inside the Carbon callback.
    for (const auto& [shortcut, record] : hotKeys_) {
        if (isIgnored(*shortcut) || record->carbonID() != id.id) continue;
        if (record->action()) DispatchQueue::main().async(record->action());
    }
}

CGEventRef KZShortcutManager::eventTapCallback(CGEventTapProxy, CGEventType type, CGEventRef event, void* userInfo) {
    // Without a manager the event passes through unchanged.
    if (!userInfo) return event;
    return static_cast<KZShortcutManager*>(userInfo)->handleTapEvent(type, event);
}

CGEventRef KZShortcutManager::handleTapEvent(CGEventType type, const CGEventRef& event) {
    if (type == kCGEventTapDisabledByTimeout) {
        // The next tick of the monitor installs a new tap.
        removeEventTap();
        return event;
    }
    // Only key-downs with Option held go further; every other event passes untouched. A null
    // return swallows the key-down.
    if (type == kCGEventKeyDown && (CGEventGetFlags(event) & kCGEventFlagMaskAlternate)) {
        auto keyCode = static_cast<std::uint16_t>(CGEventGetIntegerValueField(event, kCGKeyboardEventKeycode));
        if (handleTapKeyDown(CGEventGetFlags(event), keyCode)) return nullptr;
    }
    return event;
}

bool KZShortcutManager::handleTapKeyDown(CGEventFlags flags, std::uint16_t keyCode) {
    // Flags are converted to the NSEvent form that KZShortcut keeps, then compared exactly, so
    // Option-Shift-A does not fire an Option-A shortcut.
    std::uint64_t held = NSEventModifierFlagsFromCGEventFlags(flags);
    bool queued = false;
    // All of hotKeys_ is scanned, records Carbon serves included.
    for (const auto& [shortcut, record] : hotKeys_) {
        if (shortcut->keyCode() != keyCode || shortcut->modifierFlags() != held || isIgnored(*shortcut) || !record->action()) continue;
        // Muted once per muted period, so the saved volume is the user's own and not the 0 written
        // here.
        if (!isAlertMuted_) muteAlertVolume();
        DispatchQueue::main().async(record->action());
        queued = true;
    }
    return queued;
}

void KZShortcutManager::systemBeepNotification() { restoreAlertVolume(); }

// Called only while unmuted, so savedAlertVolume_ is overwritten only with a real reading.
void KZShortcutManager::muteAlertVolume() {
    // A volume that cannot be read is NaN, which is not above 0: nothing is muted then.
    savedAlertVolume_ = ReadSystemAlertVolume(alertVolumePropertyID());
    if (savedAlertVolume_ > 0) {
        WriteSystemAlertVolume(alertVolumePropertyID(), 0.0f);
        isAlertMuted_ = true;
    }
}

void KZShortcutManager::restoreAlertVolume() {
    // Does nothing unless a mute is pending, so a beep that the tap did not cause, or a second
    // beep, writes nothing.
    if (!isAlertMuted_) return;
    WriteSystemAlertVolume(alertVolumePropertyID(), savedAlertVolume_);
    isAlertMuted_ = false;
}

}  // namespace kz
