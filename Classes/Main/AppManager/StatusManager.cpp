/*
 * Registers the status-menu selectors on the Objective-C class so that each one calls a
 * StatusManager member function, and implements the actions: storing the chosen preferences page
 * and then either notifying or launching the preferences application, starting an update check,
 * and quitting.
 */
#include "Main/AppManager/StatusManager.h"

#include "AppKit/NSWorkspace.h"
#include "Foundation/NSBundle.h"
#include "KZKit/KZUpdateManager.h"
#include "KZKit/NSObject+KZNotification.h"
#include "KZUserDefaults.h"
#include "Main/AppManager/AppManager.h"
#include "Main/NotificationNames.h"

namespace zorvo {

namespace {
// Builds a selector handler from a member-function pointer: it ignores the argument Value, casts
// the receiver to StatusManager, calls the action and returns an empty Value, so no action sees
// its sender.
template <void (StatusManager::*Action)()>
void addAction(mac::ObjCClass& c, const mac::SEL& selector) {
    c.addMethod(selector, [](mac::NSObject& self, const mac::Value&) {
        (static_cast<StatusManager&>(self).*Action)();
        return mac::Value();
    });
}
}  // namespace

// Each selector name here is the same string the header lists, so a menu item's action string must
// match one of these six exactly.
MAC_OBJECT_IMPL(StatusManager, NSObject, [](mac::ObjCClass& c) {
    addAction<&StatusManager::showSetting>(c, "showSetting");
    addAction<&StatusManager::showStudy>(c, "showStudy");
    addAction<&StatusManager::showApps>(c, "showApps");
    addAction<&StatusManager::contactUs>(c, "contactUs");
    addAction<&StatusManager::checkUpdate>(c, "checkUpdate");
    addAction<&StatusManager::quit>(c, "quit");
})

void StatusManager::openPreferences(std::int64_t index) {
    // The page is stored before either branch, so both a running preferences application notified
    // below and one launched afterwards can read the same index.
    kz::KZUserDefaults::shared()->setIntegerForGroupKey(index, selectIndexKey);
    auto workspace = mac::NSWorkspace::shared();
    // Only a running application with the exact preferences bundle identifier counts; the loop
    // returns on the first match, so the bundled copy below is opened only when none is running.
    for (const auto& app : workspace->runningApplications())
        if (app->bundleIdentifier() == kZorvoPreferencesBundleIdentifier) {
            kz::postDistributedNotification(nullptr, NSNotificationNamePreferencesChangeIndex_Zorvo);
            return;
        }
    // A missing application fails silently; the page stays stored for its next start.
    workspace->openURL(mac::URL::fileURL(mac::NSBundle::main()->bundlePath() + "/Contents/Applications/ZorvoPreferences.app"));
}

void StatusManager::checkUpdate() { kz::KZUpdateManager::shared()->checkForUpdates(false); }

// Passes AppManager::quit a short key and a readable reason that identify the status menu as where
// the quit came from.
void StatusManager::quit() { AppManager::quit("statusMenuQuit", "quit chosen in the status menu"); }

}  // namespace zorvo
