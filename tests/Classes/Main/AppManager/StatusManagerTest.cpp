/*
 * Tests the status manager's menu actions on the simulated machine. Each page action stores its
 * page index in the group defaults, then either notifies a running preferences application or
 * opens its bundle by path. The update check sends a lookup only once the update manager is
 * configured. Quit ends the application. The fixture points the defaults at the group and counts
 * preferences-change notices before each test.
 */
#include "Main/AppManager/StatusManager.h"

#include <gtest/gtest.h>

#include "AppKit/NSApplication.h"
#include "AppKit/NSMenu.h"
#include "AppKit/NSRunningApplication.h"
#include "AppKit/NSWorkspace.h"
#include "Classes/Main/LifecycleTest.h"
#include "Foundation/MachineBundles.h"
#include "KZKit/KZUpdateManager.h"
#include "KZKit/NSObject+KZNotification.h"
#include "KZUserDefaults.h"
#include "Main/AppManager/AppManager.h"
#include "Main/NotificationNames.h"
#include "AppKit/NSWindow.h"
#include "Foundation/NSBundle.h"
#include "Sim/Network.h"
#include "Testing/HTTPSServer.h"

namespace zorvo {
namespace {

// Used both to install the simulated bundle and as the path expected when a stopped preferences
// application is opened.
constexpr const char* kPreferencesBundle = "/Applications/Zorvo.app/Contents/Library/LoginItems/ZorvoTool.app/Contents/Applications/ZorvoPreferences.app";

class StatusManagerTest : public test::LifecycleTest {
protected:
    void SetUp() override {
        LifecycleTest::SetUp();
        kz::KZUserDefaults::shared()->setGroupName(kZorvoGroupName);
        // Each notice bumps the counter, so the change across one action tells whether the running
        // preferences application was told.
        kz::addDistributedNotification(listener, NSNotificationNamePreferencesChangeIndex_Zorvo, [this](const auto&) { ++notices; });
    }
    void installPreferences() {
        // Installs without launching, so an action finds the bundle to open when the application
        // is not running.
        mac::sim::installBundle(kPreferencesBundle, {{"CFBundleIdentifier", kZorvoPreferencesBundleIdentifier}, {"CFBundleName", "ZorvoPreferences"}});
    }
    // Scans every running application for the preferences identifier and is false when none
    // matches.
    bool preferencesRunning() const {
        for (const auto& app : mac::NSWorkspace::shared()->runningApplications())
            if (app->bundleIdentifier() == kZorvoPreferencesBundleIdentifier) return true;
        return false;
    }

    std::shared_ptr<mac::NSObject> listener = mac::NSObject::make();
    int notices = 0;
};

// The actions as a status menu reaches them: items whose target is the manager.
TEST_F(StatusManagerTest, EachPageActionStoresItsIndexAndShowsThePage) {
    struct Case {
        const char* action;
        std::int64_t index;
        // Whether the preferences application runs before the action: running means a notice and
        // no open, stopped means one open and no notice.
        bool running;
    };
    // Cases alternate between running and stopped, so each case changes the state the previous one
    // left.
    const std::vector<Case> cases{
        {"showSetting", 0, true}, {"showStudy", 2, false}, {"showApps", 3, true}, {"contactUs", 4, false},
    };
    installPreferences();
    auto status = AppManager::shared()->status();
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->statusItem());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        // The guard avoids a second instance: after showStudy opens the bundle, the application
        // already runs when showApps comes.
        if (c.running && !preferencesRunning()) addApplication(kZorvoPreferencesBundleIdentifier);
        if (!c.running)
            for (const auto& app : mac::NSWorkspace::shared()->runningApplications())
                if (app->bundleIdentifier() == kZorvoPreferencesBundleIdentifier) machine().terminateProcess(app->processIdentifier());
        // Baselines taken per case, so notices and opened URLs are compared as deltas.
        int noticesBefore = notices;
        auto opened = mac::NSWorkspace::shared()->openedURLs().size();
        auto menu = mac::NSMenu::make();
        // The action name serves as both title and selector, with the manager as the item's
        // target.
        menu->addItemWithTitle(c.action, c.action, "")->setTarget(status);
        EXPECT_TRUE(menu->performActionForItemAtIndex(0));
        runFor(0);
        EXPECT_EQ(kz::KZUserDefaults::shared()->integerForGroupKey(StatusManager::selectIndexKey), c.index);
        EXPECT_EQ(notices - noticesBefore, c.running ? 1 : 0);
        auto openedNow = mac::NSWorkspace::shared()->openedURLs();
        // Asserted rather than expected so that back() below never reads an empty list.
        ASSERT_EQ(openedNow.size() - opened, c.running ? 0u : 1u);
        if (!c.running) {
            EXPECT_EQ(openedNow.back().path(), kPreferencesBundle);
            EXPECT_TRUE(preferencesRunning());
        }
    }
}

TEST_F(StatusManagerTest, AMissingPreferencesApplicationFailsSilentlyWithThePageStored) {
    // No bundle is installed here: the page index is still stored, 3 for apps as in the showApps
    // case, but nothing opens.
    StatusManager::openPreferences(StatusManager::apps);
    EXPECT_EQ(kz::KZUserDefaults::shared()->integerForGroupKey(StatusManager::selectIndexKey), 3);
    EXPECT_TRUE(mac::NSWorkspace::shared()->openedURLs().empty());
    EXPECT_EQ(notices, 0);
}

TEST_F(StatusManagerTest, TheUpdateCheckStartsAUserCheckThatTheToolNeverConfigures) {
    auto status = AppManager::shared()->status();
    // Unconfigured, the check sends no request even after a second of simulated time.
    status->performSelector("checkUpdate");
    runFor(1);
    EXPECT_TRUE(machine().network().requests().empty());
    // Configured, the very same action sends the store lookup: the action starts a check.
    kz::KZUpdateManager::shared()->set("5550102938", std::nullopt, false);
    status->performSelector("checkUpdate");
    ASSERT_TRUE(runUntil([&] { return !machine().network().requests().empty(); }));
    EXPECT_NE(machine().network().requests().front().url.find("/lookup?id=5550102938"), std::string::npos);
}

// The status menu's check is the user's: it tells when nothing is newer (an automatic one stays
// silent), and a newer version shows the update window the tool's set-up put in place.
TEST_F(StatusManagerTest, TheUpdateCheckIsTheUsersAndShowsTheToolsUpdateWindow) {
    // The bundle's 2.4.0 is the version the latest-version alert quotes and the one the lookup's
    // 2.5.0 is newer than.
    mac::sim::installBundle(kToolBundle, {{"CFBundleIdentifier", "cn.mirelon.ZorvoTool"}, {"CFBundleShortVersionString", "2.4.0"}});
    mac::NSBundle::setMain(mac::NSBundle::make(kToolBundle));
    mac::test::HTTPSServer server{{"itunes.apple.com"}};
    ASSERT_TRUE(server.started());
    // Routes the simulated network to this server, so the lookup below gets its canned answers.
    server.routeOnMachine();
    AppManager::shared()->setup();
    kz::KZUpdateManager::shared()->set("5550102938", std::nullopt, false);
    auto status = AppManager::shared()->status();

    // Zero results means nothing newer, so the user's check shows the latest-version alert.
    server.answer("/lookup", R"({"resultCount": 0, "results": []})");
    auto latestVersionAlert = [&] {
        for (const auto& alert : machine().shownAlerts())
            if (alert.informativeText == "2.4.0 Latest version") return true;
        return false;
    };
    status->performSelector("checkUpdate");
    EXPECT_TRUE(runUntil(latestVersionAlert));

    server.answer("/lookup", R"({"resultCount": 1, "results": [{"version": "2.5.0", "releaseNotes": "Faster switching."}]})");
    status->performSelector("checkUpdate");
    // A weak pointer keeps the test from holding the window, so its expiry after the close shows
    // it was released.
    std::weak_ptr<mac::NSWindow> shown;
    auto updateWindow = [&] {
        for (const auto& w : mac::NSWindow::windows())
            if (w->title() == "New version found: 2.5.0" && w->isVisible()) shown = w;
        return !shown.expired();
    };
    ASSERT_TRUE(runUntil(updateWindow));

    // Closed by the user, the window and its controller are let go.
    shown.lock()->performClose(nullptr);
    EXPECT_TRUE(runUntil([&] { return shown.expired(); }));
}

TEST_F(StatusManagerTest, QuitTerminatesTheApplication) {
    AppManager::shared()->status()->performSelector("quit");
    EXPECT_TRUE(terminated());
}

}  // namespace
}  // namespace zorvo
