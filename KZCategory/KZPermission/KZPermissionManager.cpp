/*
 * Answers whether the process holds each permission by probing for it, opens the System Settings
 * pane for each, and runs the permission window from a repeating one-second timer. Only one timer
 * runs; startTimer replaces any earlier one. Each tick either refreshes the open window's rows,
 * opens a window, or finishes. permissionWC_ is the shared record of whether a window is open, and
 * the window's handlers clear it or call back through a weak reference. monitorPermissionAuth
 * stores the models that allAuthPassed later reads; showPermissionAuth does not.
 */
#include "KZPermission/KZPermissionManager.h"

#include "AppKit/NSAlert.h"
#include "AppKit/NSApplication.h"
#include "AppKit/NSRunningApplication.h"
#include "AppKit/NSWorkspace.h"
#include "ApplicationServices/AXProcessTrust.h"
#include "CoreGraphics/CGWindowList.h"
#include "Foundation/FileHandle.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/ProcessInfo.h"
#include "Foundation/UserDatabase.h"
#include "KZKit/KZAppInfo.h"
#include "KZKit/KZResources.h"
#include "KZKit/OnceValue.h"
#include "KZKit/PointerRelease.h"
#include "KZKit/PrivacyPanes.h"
#include "KZPermission/KZPermissionViewController.h"
#include "KZPermission/KZPermissionWindowController.h"
#include "OSLog/LogFormat.h"
#include "ObjC/SharedInstance.h"

namespace kz {

namespace {
// The strings table that localized reads.
constexpr const char* kStringsTable = "KZPermissionManager";
// Period of the monitoring timer; watchTick counts repeatSeconds in these ticks.
constexpr double kTickSeconds = 1.0;

// A string that does not parse as a URL opens nothing.
void openLink(const char* link) {
    if (auto url = mac::URL::make(link)) mac::NSWorkspace::shared()->openURL(*url);
}

// The pane operation of a permission, by selector.
const char* paneSelector(KZPermissionAuthType type) {
    // The names must match the selectors registered below, since checkPermission calls them
    // through performSelector.
    switch (type) {
        case KZPermissionAuthType::accessibility: return "openPrivacyAccessibilitySetting";
        case KZPermissionAuthType::fullDiskAccess: return "openFullDiskAccessSetting";
        case KZPermissionAuthType::screenCapture: return "openScreenCaptureSetting";
        case KZPermissionAuthType::none: break;
    }
    return nullptr;
}

// none yields an empty key, but checkPermission returns before asking for it.
const char* tipsKey(KZPermissionAuthType type) {
    switch (type) {
        case KZPermissionAuthType::accessibility: return "Accessibility Tips";
        case KZPermissionAuthType::fullDiskAccess: return "Full disk access Tips";
        case KZPermissionAuthType::screenCapture: return "ScreenCapture Tips";
        case KZPermissionAuthType::none: break;
    }
    return "";
}

// The home folder the Full Disk Access probe looks in. A sandboxed process's own home is its
// container, so it asks the user database; a user without a record or home folder leaves only the
// system files to try.
std::optional<std::string> probeHome() {
    // The presence of the container variable is taken to mean a sandbox; otherwise the plain home
    // folder is used.
    if (mac::ProcessInfo::processInfo().environment().count("APP_SANDBOX_CONTAINER_ID") == 0) return mac::NSHomeDirectory();
    auto record = mac::UserRecord(mac::ProcessUserID());
    // No user record or no home folder gives nullopt, so only the system paths are probed.
    if (!record || !record->home || record->home->empty()) return std::nullopt;
    return record->home;
}
}  // namespace

// Makes the three pane openers reachable by selector name for checkPermission.
MAC_OBJECT_IMPL(KZPermissionManager, mac::NSObject, [](mac::ObjCClass& c) {
    c.addMethod("openPrivacyAccessibilitySetting", [](mac::NSObject& self, const mac::Value&) {
        static_cast<KZPermissionManager&>(self).openPrivacyAccessibilitySetting();
        return mac::Value();
    });
    c.addMethod("openScreenCaptureSetting", [](mac::NSObject& self, const mac::Value&) {
        static_cast<KZPermissionManager&>(self).openScreenCaptureSetting();
        return mac::Value();
    });
    c.addMethod("openFullDiskAccessSetting", [](mac::NSObject& self, const mac::Value&) {
        static_cast<KZPermissionManager&>(self).openFullDiskAccessSetting();
        return mac::Value();
    });
})

std::shared_ptr<KZPermissionManager> KZPermissionManager::shared() {
    // Made on the first call and shared after.
    static const mac::SharedInstance<KZPermissionManager> instance([] { return alloc<KZPermissionManager>(); });
    return instance.get();
}

std::shared_ptr<mac::NSBundle> KZPermissionManager::classBundle() {
    static const mac::SharedInstance<mac::NSBundle> instance([] { return KitBundle(); });
    return instance.get();
}

std::string KZPermissionManager::appDisplayName() {
    // App_Name runs only on the first call in a launch.
    static const OncePerLaunch<std::string> name;
    return name.get([] { return App_Name(); });
}

std::string KZPermissionManager::localized(const std::string& key) {
    auto bundle = classBundle();
    // Without the kit bundle the key itself is shown.
    return bundle ? bundle->localizedStringForKey(key, "", kStringsTable) : key;
}

// The key's localized text is used as a format with the display name as its single argument.
std::string KZPermissionManager::localizedFormat(const std::string& key) { return mac::LogFormat(localized(key), {mac::Value(appDisplayName())}); }

bool KZPermissionManager::allAuthPassed() const {
    std::vector<KZPermissionAuthType> types;
    // Reads only the types of the models stored by monitorPermissionAuth; an empty list gives
    // true.
    for (const auto& model : authTypes_) types.push_back(model.authType());
    // As in checkPermissionAuth, a row of no permission counts as granted here (the window never grants it).
    return const_cast<KZPermissionManager&>(*this).checkPermissionAuth(types);
}

bool KZPermissionManager::isGranted(KZPermissionAuthType authType) {
    switch (authType) {
        case KZPermissionAuthType::accessibility: return getPrivacyAccessibilityIsEnabled();
        case KZPermissionAuthType::fullDiskAccess: return getFullDiskAccessIsEnabled();
        case KZPermissionAuthType::screenCapture: return getScreenCaptureIsEnabled();
        case KZPermissionAuthType::none: break;
    }
    return false;
}

// Stops at the first missing grant, so later probes are skipped.
bool KZPermissionManager::checkPermissionAuth(const std::vector<KZPermissionAuthType>& authTypes) {
    for (auto type : authTypes)
        if (type != KZPermissionAuthType::none && !isGranted(type)) return false;
    return true;
}

bool KZPermissionManager::getPrivacyAccessibilityIsEnabled() { return mac::AXIsProcessTrusted(); }

// Tries each file in order, the two home paths first when a home is known. The first one that
// opens for reading means the grant is held; its handle is closed and true returned. If none
// opens, the result is false.
bool KZPermissionManager::getFullDiskAccessIsEnabled() {
    std::vector<std::string> files;
    if (auto home = probeHome()) {
        files.push_back(*home + "/Library/Safari/CloudTabs.db");
        files.push_back(*home + "/Library/Safari/Bookmarks.plist");
    }
    files.push_back("/Library/Application Support/com.apple.TCC/TCC.db");
    files.push_back("/Library/Preferences/com.apple.TimeMachine.plist");
    for (const auto& file : files) {
        if (auto handle = mac::FileHandle::forReadingAtPath(file)) {
            handle->closeFile();
            return true;
        }
    }
    return false;
}

bool KZPermissionManager::getScreenCaptureIsEnabled() {
    // Before 10.15 there is no grant to ask for, so it counts as held.
    if (!mac::ProcessInfo::processInfo().isOperatingSystemAtLeastVersion({10, 15, 0})) return true;
    auto list = mac::CGWindowListCopyWindowInfo(mac::kCGWindowListExcludeDesktopElements, mac::kCGNullWindowID);
    // A missing list, or any entry that is not a dictionary, counts as no grant.
    if (!list) return false;
    for (const auto& entry : *list)
        if (!entry.dictionary()) return false;
    std::int32_t own = mac::ProcessInfo::processInfo().processIdentifier();
    for (const auto& entry : *list) {
        const mac::Dictionary& window = *entry.dictionary();
        const std::string* name = window[mac::kCGWindowName].string();
        const mac::Value& owner = window[mac::kCGWindowOwnerPID];
        // A non-empty name on another process's window is the sign this loop looks for. Windows
        // without a name are skipped, as are owners given as a bool or as anything other than an
        // exact 32-bit pid.
        if (!name || name->empty() || owner.isBool()) continue;
        auto pid = owner.exactly<std::int32_t>();
        if (!pid || *pid == own) continue;
        auto app = mac::NSRunningApplication::runningApplicationWithProcessIdentifier(*pid);
        auto executable = app ? app->executableURL() : std::nullopt;
        if (!executable) continue;
        // The Dock's windows do not count; any other named window of a live application means
        // true.
        if (executable->lastPathComponent() != "Dock") return true;
    }
    return false;
}

void KZPermissionManager::openPrivacyAccessibilitySetting() {
    openLink(kAccessibilityPane);
    PostMouseUpAtPointer();
}

void KZPermissionManager::openScreenCaptureSetting() {
    // Asking for a picture is what puts the tool into the Screen Recording list.
    mac::CGWindowListCreateImage(mac::CGRect::make(0, 0, 1, 1), mac::kCGWindowListOptionOnScreenOnly, mac::kCGNullWindowID,
                                 mac::kCGWindowImageDefault);
    openLink(kScreenCapturePane);
}

void KZPermissionManager::openFullDiskAccessSetting() { openLink(kFullDiskAccessPane); }

// Returns true at once for none or a held grant. Otherwise it shows the alert, and if the first
// button is chosen it opens the pane by selector; the result is false either way, even after
// opening the pane.
bool KZPermissionManager::checkPermission(KZPermissionAuthType authType) {
    if (authType == KZPermissionAuthType::none || isGranted(authType)) return true;
    auto alert = mac::NSAlert::make();
    alert->setAlertStyle(mac::NSAlertStyleWarning);
    alert->setMessageText(localized("Kind tips"));
    alert->setInformativeText(localizedFormat(tipsKey(authType)));
    alert->addButtonWithTitle(localized("To Authorize"));
    alert->addButtonWithTitle(localized("Cancel"));
    // authType is not none here, so paneSelector gives a real selector.
    if (alert->runModal() == mac::NSAlertFirstButtonReturn) performSelector(paneSelector(authType));
    return false;
}

void KZPermissionManager::startTimer(std::function<void(KZPermissionManager&)> tick) {
    // Drops any running timer first, so ticks of an older request stop.
    stopTimer();
    // The timer holds only a weak reference; once the manager is gone, ticks do nothing.
    std::weak_ptr<KZPermissionManager> weak = self<KZPermissionManager>();
    monitorTimer_ = mac::Timer::scheduledTimer(kTickSeconds, true, [weak, tick = std::move(tick)](const std::shared_ptr<mac::Timer>&) {
        if (auto manager = weak.lock()) tick(*manager);
    });
}

void KZPermissionManager::stopTimer() {
    if (monitorTimer_) monitorTimer_->invalidate();
    monitorTimer_.reset();
}

void KZPermissionManager::showPermissionAuth(const std::vector<KZPermissionModel>& authTypes) {
    // The first tick, one second later, opens the window, with a close handler that stops the
    // timer. Later ticks refresh its rows. When every row is granted, the view controller's
    // handler stops the timer and finishes.
    startTimer([authTypes](KZPermissionManager& manager) {
        if (auto window = manager.permissionWC_)
            window->permissionVc()->refreshStates();
        else
            manager.openWindow(authTypes, true);
    });
}

void KZPermissionManager::monitorPermissionAuth(const std::vector<KZPermissionModel>& authTypes, std::int64_t repeatSeconds) {
    // These models are what allAuthPassed and watchTick read.
    authTypes_ = authTypes;
    startTimer([repeatSeconds](KZPermissionManager& manager) { manager.watchTick(repeatSeconds); });
}

// With repeatSeconds at 0 or below, every tick checks. All granted stops the timer and closes any
// window; otherwise it refreshes an open window or opens one that stops the timer on close. With
// repeatSeconds 3, ticks 1 and 2 only refresh, and tick 3 resets the count. It then finishes if
// nothing is missing and a window is open, or opens a window if none is. When all is granted and
// no window is open, tick 3 changes nothing.
void KZPermissionManager::watchTick(std::int64_t repeatSeconds) {
    auto window = permissionWC_;  // kept while its handlers may forget it
    if (repeatSeconds <= 0) {
        if (allAuthPassed()) {
            stopTimer();
            if (window) finishPermissions();
        } else if (window) {
            window->permissionVc()->refreshStates();
        } else {
            openWindow(authTypes_, true);
        }
        return;
    }
    // second_ keeps its count across startTimer calls.
    ++second_;
    if (second_ < repeatSeconds) {
        if (window) window->permissionVc()->refreshStates();
        return;
    }
    second_ = 0;
    if (authTypes_.empty() || allAuthPassed()) {
        if (window) finishPermissions();
    } else if (!window) {
        // With false, no close handler is installed and the timer keeps running.
        openWindow(authTypes_, false);
    }
}

void KZPermissionManager::openWindow(const std::vector<KZPermissionModel>& models, bool stopsTimer) {
    auto window = KZPermissionWindowController::make();
    // Recorded before the handlers are connected, so watchTick sees the window from the next tick.
    permissionWC_ = window;
    std::weak_ptr<KZPermissionManager> weak = self<KZPermissionManager>();
    auto controller = window->permissionVc();
    // Every handler holds the manager weakly, so the window does not keep it alive.
    controller->setAllAuthPassedHandler([weak, stopsTimer] {
        auto manager = weak.lock();
        if (!manager) return;
        if (stopsTimer) manager->stopTimer();
        manager->finishPermissions();
    });
    controller->setSkipHandler([weak] {
        if (auto manager = weak.lock()) manager->skipPermissions();
    });
    controller->setQuitHandler([weak] {
        auto manager = weak.lock();
        if (manager && manager->quitHandler_) manager->quitHandler_();
    });
    if (stopsTimer)
        window->setCloseHandler([weak] {
            auto manager = weak.lock();
            if (!manager) return;
            manager->stopTimer();
            manager->permissionWC_.reset();
        });
    // The models must be set before reloadItems, which builds one row per model and resizes the
    // window.
    controller->setAuthTypes(models);
    controller->reloadItems();
    // Brings the window forward and activates the application, even when another application is
    // active.
    window->window()->orderFrontRegardless();
    mac::NSApplication::shared()->activate(true);
}

void KZPermissionManager::closeWindow() {
    // permissionWC_ is emptied before close, so anything reached while closing finds no window.
    auto window = std::move(permissionWC_);
    permissionWC_.reset();
    if (window) window->close();
}

void KZPermissionManager::finishPermissions() {
    closeWindow();
    // The window is already closed when the handler runs.
    if (allAuthPassedHandler_) allAuthPassedHandler_();
}

void KZPermissionManager::skipPermissions() {
    closeWindow();
    stopTimer();
    // Recorded for isSkipped; the timer is already stopped, so no window reopens.
    skipped_ = true;
    if (skipHandler_) skipHandler_();
}

}  // namespace kz
