/*
 * Tests AppDelegate's launch and quit behaviour on the simulated machine of LifecycleTest.
 * launch() builds a fresh delegate, installs it on the shared NSApplication and calls
 * applicationDidFinishLaunching, as the executable does. After launch, the tests check the shared
 * suite, the loaded settings, the quit observers, the log monitors and the stored folder
 * bookmarks. Two parameterized suites repeat one body for each quit notice and for each quit path:
 * the watch, the registry notice and the preferences notice. Every quit path must end the tool's
 * hot keys and give back a muted alert volume.
 */
#include "Main/AppDelegate.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "Classes/Main/LifecycleTest.h"
#include "Foundation/NSUserDefaults.h"
#include "Foundation/URLBookmarks.h"
#include "KZCFNotificationCenter.h"
#include "KZFileAccess.h"
#include "KZLog.h"
#include "KZLogger.h"
#include "KZUserDefaults.h"
#include "Main/AppManager/AppManager.h"
#include "Main/NotificationNames.h"
#include "OSLog/LogSink.h"
#include "Sim/HotKeyTable.h"
#include "Sim/Permissions.h"
#include "Sim/SecurityScope.h"
#include "Sim/SoundSettings.h"

namespace zorvo {
namespace {

class AppDelegateTest : public test::LifecycleTest {
protected:
    void TearDown() override {
        // Several tests switch release logging on, so it is reset before the base teardown and
        // does not carry into later tests.
        kz::KZ_LOG_RELEASE = false;
        LifecycleTest::TearDown();
    }
    // Launches the application with a fresh delegate, as the executable does.
    void launch() {
        // delegate_ keeps the delegate alive for the whole test, whatever reference setDelegate
        // takes.
        delegate_ = AppDelegate::make();
        mac::NSApplication::shared()->setDelegate(delegate_);
        delegate_->applicationDidFinishLaunching(mac::NSNotification::make(mac::NSApplicationDidFinishLaunchingNotification));
    }
    std::shared_ptr<AppDelegate> delegate_;
};

TEST_F(AppDelegateTest, LaunchJoinsTheSharedSuiteLoadsTheSettingsAndListensForQuitRequests) {
    // 49 with 0x100000, the Command flag, differs from the default, so reading it back shows
    // launch loaded the stored dictionary.
    storeConfig(mac::Dictionary{{"allWindowHotKey", mac::Dictionary{{"keyCode", 49}, {"modifierFlags", 0x100000}}}});
    launch();

    auto suite = kz::KZUserDefaults::shared()->groupDefaults();
    ASSERT_TRUE(suite);
    EXPECT_TRUE(suite->dictionaryForKey("config"));
    ASSERT_TRUE(AppManager::shared()->config());
    EXPECT_EQ(AppManager::shared()->config()->allWindowHotKey()->keyCode(), 49);
    // The observer dictionary is keyed by notice name; a count of one per quit notice means each
    // was registered exactly once.
    auto registrations = kz::KZCFNotificationCenter::shared()->observerDict();
    EXPECT_EQ(registrations.count(NSNotificationNameMainAppQuit_Zorvo), 1u);
    EXPECT_EQ(registrations.count(NSNotificationNameTellToolAppQuit_Zorvo), 1u);
    EXPECT_TRUE(kz::KZLogger::shared()->localMonitor());
    EXPECT_TRUE(kz::KZLogger::shared()->globalMonitor());
    EXPECT_TRUE(delegate_->applicationSupportsSecureRestorableState(mac::NSApplication::shared()));
}

// The parameter is the name of the quit notice posted to the registry.
class AppDelegateQuitRequestTest : public AppDelegateTest, public testing::WithParamInterface<const char*> {};

TEST_P(AppDelegateQuitRequestTest, QuitRequestOfTheMainApplicationTerminates) {
    // The main application must be running before launch, or the watch would quit the tool by
    // itself; runFor(1) shows nothing quits before the notice.
    launchMainApplication();
    launch();
    runFor(1);
    EXPECT_FALSE(terminated());
    postToRegistry(GetParam());
    EXPECT_TRUE(runUntil([&] { return terminated(); }));
}

// The notice name string itself becomes the test name, so it must be a valid gtest identifier.
INSTANTIATE_TEST_SUITE_P(MainApplication, AppDelegateQuitRequestTest,
                         testing::Values(NSNotificationNameMainAppQuit_Zorvo, NSNotificationNameTellToolAppQuit_Zorvo),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(AppDelegateTest, WatchQuitsAtTheFirstCheckAfterTheMainApplicationHasGone) {
    // OS log capture lets the end of the test look for the exact text logged before the tool
    // quits.
    mac::LogSink::setCapturing(true);
    kz::KZ_LOG_RELEASE = true;
    auto mainApp = launchMainApplication();
    launch();
    runFor(12);
    EXPECT_FALSE(terminated());
    // Worked timing: the app goes at 12 s, so 14.9 s is still before the 15 s check and 15.1 s is
    // after it.
    machine().terminateProcess(mainApp);  // at 12 s; the checks run at 5, 10, 15 s
    runFor(2.9);
    EXPECT_FALSE(terminated());
    runFor(0.2);
    EXPECT_TRUE(terminated());
    bool logged = false;
    // Scans every captured entry for an exact match rather than taking the last one.
    for (const auto& entry : mac::LogSink::captured()) logged = logged || entry.text == "主App已退出，现在退出插件";
    EXPECT_TRUE(logged);
}

TEST_F(AppDelegateTest, LaunchStartsAccessToTheStoredFolders) {
    // The folder has to exist on the host side, or bookmark data could not be made for it.
    std::filesystem::create_directories(host("/Volumes/Backup"));
    auto bookmark = mac::bookmarkData(mac::URL::fileURLWithPath("/Volumes/Backup"), mac::NSURLBookmarkCreationWithSecurityScope, {}, std::nullopt,
                                      nullptr);
    ASSERT_TRUE(bookmark);
    // Bookmarks are stored in standard defaults under the file-access key, keyed by the folder's
    // URL with its trailing slash; launch must resolve them and start access.
    storeStandardDefault(kz::KZFileAccess::bookmarksKey, mac::Dictionary{{"file:///Volumes/Backup/", *bookmark}});
    launch();
    EXPECT_TRUE(mac::sim::SecurityScope::shared().isReachable("/Volumes/Backup"));
}

class AppDelegateQuitPathTest : public AppDelegateTest, public testing::WithParamInterface<const char*> {};

TEST_P(AppDelegateQuitPathTest, EveryQuitEndsTheToolsHotKeys) {
    // On 15.3 the default hot key goes into the machine's hot-key table; on 15.1, as the next test
    // shows, a tap takes it.
    machine().setOSVersion({15, 3, 0});
    std::string path = GetParam();
    // The "watch" path leaves the main application unlaunched, so the watch ends the tool at its
    // first check.
    if (path != "watch") launchMainApplication();
    launch();
    // The process is copied now so its registrations can still be looked up after the tool
    // terminates.
    auto self = *machine().currentProcess();
    EXPECT_EQ(mac::sim::HotKeyTable::shared().registrations(self).size(), 1u) << "Option-Tab, the default";
    if (path == "registry") postToRegistry(NSNotificationNameTellToolAppQuit_Zorvo);
    if (path == "preferences") postDistributed(NSNotificationNamePreferencesAppQuit_Zorvo);
    // Each poll advances the clock by one second, so the watch path reaches its five-second check.
    ASSERT_TRUE(runUntil([&] {
        runFor(1);
        return terminated();
    }));
    EXPECT_TRUE(mac::sim::HotKeyTable::shared().registrations(self).empty());
}

TEST_P(AppDelegateQuitPathTest, EveryQuitGivesBackTheAlertVolumeATapPressMuted) {
    // Option-Tab, the default, is the tap's on this release.
    machine().setOSVersion({15, 1, 0});
    // Accessibility is granted so that launch on this release can use the tap.
    mac::sim::Permissions::shared().setGranted(mac::sim::Permissions::Kind::accessibility, true);
    mac::sim::SoundSettings::shared().setAlertVolume(0.7f);
    std::string path = GetParam();
    if (path != "watch") launchMainApplication();
    launch();
    // Key 48 with 0x80000 (Option) is the default hot key; runFor(0) delivers it, and the tap's
    // press mutes the alert volume.
    machine().keyDown(48, 0x80000);
    runFor(0);
    EXPECT_EQ(mac::sim::SoundSettings::shared().alertVolume(), 0.0f);
    if (path == "registry") postToRegistry(NSNotificationNameTellToolAppQuit_Zorvo);
    if (path == "preferences") postDistributed(NSNotificationNamePreferencesAppQuit_Zorvo);
    ASSERT_TRUE(runUntil([&] {
        runFor(1);
        return terminated();
    }));
    // The volume from before the press, 0.7, must come back whichever path quit the tool.
    EXPECT_FLOAT_EQ(mac::sim::SoundSettings::shared().alertVolume(), 0.7f);
}

// One instance per quit path; the strings are the values the test bodies compare against.
INSTANTIATE_TEST_SUITE_P(QuitPaths, AppDelegateQuitPathTest, testing::Values("watch", "registry", "preferences"),
                         [](const auto& info) { return std::string(info.param); });

// With no main application at launch, the first check at 5 s quits: 4.9 s is before it and 5.1 s
// is after it.
TEST_F(AppDelegateTest, MainApplicationNotRunningAtLaunchQuitsAboutFiveSecondsLater) {
    launch();
    runFor(4.9);
    EXPECT_FALSE(terminated());
    runFor(0.2);
    EXPECT_TRUE(terminated());
}

}  // namespace
}  // namespace zorvo
