/*
 * Exercises KZPermissionManager on a simulated machine where permissions are granted and revoked
 * and other applications show windows. Single checks read the simulated state: full disk access
 * through probe files, screen recording through other applications' window names. A request for a
 * missing permission shows an alert that can open a System Settings pane. Showing or monitoring
 * starts a timer that opens the permission window on its first tick, refreshes it on later ticks
 * and finishes, calling the all-passed handler once, when every watched permission is held;
 * skipping or closing ends it early.
 */
#include "KZPermission/KZPermissionManager.h"

#include <gtest/gtest.h>

#include "AppKit/NSAlert.h"
#include "AppKit/NSApplication.h"
#include "AppKit/NSWorkspace.h"
#include "KZCategory/KZPermission/KZPermissionFixture.h"
#include "KZPermission/KZPermissionViewController.h"
#include "KZPermission/KZPermissionWindowController.h"
#include "Testing/MouseUpRecorder.h"

using namespace mac;
using kz::KZPermissionAuthType;
using kz::KZPermissionModel;

namespace {
// Settings pane URLs the manager is expected to open, compared as strings.
constexpr const char* kAccessibilityPane = "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";
constexpr const char* kScreenCapturePane = "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture";
constexpr const char* kFullDiskAccessPane = "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles";
// Reused by several tests; the screen capture model counts as held only with the grant and another
// application's named window.
const std::vector<KZPermissionModel> kBoth = {{KZPermissionAuthType::accessibility, "to read windows"},
                                               {KZPermissionAuthType::screenCapture, "to show pictures"}};
}  // namespace

class KZPermissionManagerTest : public kz::test::KZPermissionFixture {
protected:
    // Every URL opened through the workspace so far, in order, as absolute strings.
    std::vector<std::string> opened() {
        std::vector<std::string> links;
        for (const auto& url : NSWorkspace::shared()->openedURLs()) links.push_back(url.absoluteString());
        return links;
    }
    std::shared_ptr<NSWindow> permissionWindow() {
        auto controller = manager()->permissionWC();
        // Null when no window controller exists, so callers can assert on it.
        return controller ? controller->window() : nullptr;
    }
};

TEST_F(KZPermissionManagerTest, RawValuesAboveThreeAreNoPermission) {
    // Raw values map in order up to 3; anything above yields no value at all.
    EXPECT_EQ(kz::makeKZPermissionAuthType(3), KZPermissionAuthType::screenCapture);
    EXPECT_EQ(kz::makeKZPermissionAuthType(0), KZPermissionAuthType::none);
    EXPECT_EQ(kz::makeKZPermissionAuthType(4), std::nullopt);
}

TEST_F(KZPermissionManagerTest, CheckingAListStopsAtTheFirstMissingPermission) {
    // Only accessibility is held, so any list naming another real type fails, while none always
    // counts as held and an empty list passes.
    grant(Kind::accessibility);
    using T = KZPermissionAuthType;
    struct Case {
        const char* name;
        std::vector<T> types;
        bool granted;
    } cases[] = {
        {"empty", {}, true},
        {"only raw zero", {T::none}, true},
        {"granted", {T::accessibility, T::none}, true},
        {"one missing", {T::accessibility, T::screenCapture}, false},
        {"missing first", {T::fullDiskAccess, T::accessibility}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(manager()->checkPermissionAuth(c.types), c.granted);
    }
}

// Full disk access holds only with the grant on and a probe file where it is looked for: system
// files always, CloudTabs.db under the session's home, and Bookmarks.plist only under the user
// record's home and only when sandboxed.
TEST_F(KZPermissionManagerTest, FullDiskAccessIsTheFirstProbeFileThatOpens) {
    machine().addUser({"tester", 501, "/Users/elsewhere"});  // the user database's record differs from the session's home
    struct Case {
        const char* name;
        std::vector<std::string> files;
        bool granted;
        bool sandboxed;
        bool expected;
    } cases[] = {
        {"no probe file", {}, true, false, false},
        {"only the Time Machine file readable", {"/Library/Preferences/com.apple.TimeMachine.plist"}, true, false, true},
        {"the Time Machine file, kept private", {"/Library/Preferences/com.apple.TimeMachine.plist"}, false, false, false},
        {"the privacy database", {"/Library/Application Support/com.apple.TCC/TCC.db"}, true, false, true},
        {"Safari's tabs at home", {"/Users/tester/Library/Safari/CloudTabs.db"}, true, false, true},
        {"Safari's bookmarks, sandboxed: the record's home", {"/Users/elsewhere/Library/Safari/Bookmarks.plist"}, true, true, true},
        {"the session's home, sandboxed", {"/Users/tester/Library/Safari/Bookmarks.plist"}, true, true, false},
        {"the record's home, not sandboxed", {"/Users/elsewhere/Library/Safari/Bookmarks.plist"}, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty probe tree so that files from an earlier case cannot
        // satisfy it.
        std::filesystem::remove_all(host("/Library"));
        std::filesystem::remove_all(host("/Users/tester/Library/Safari"));
        std::filesystem::remove_all(host("/Users/elsewhere"));
        for (const auto& file : c.files) put(file);
        grant(Kind::fullDiskAccess, c.granted);
        // The sandbox is signalled by the container variable being present; nullopt removes it.
        machine().setEnvironmentValue("APP_SANDBOX_CONTAINER_ID", c.sandboxed ? std::optional<std::string>("cn.mirelon.ZorvoTool") : std::nullopt);
        EXPECT_EQ(manager()->getFullDiskAccessIsEnabled(), c.expected);
    }
}

// Sandboxed with no home in the user record, the session's CloudTabs.db is not probed, but the
// system Time Machine file still is, and an unknown console user does not stop that.
TEST_F(KZPermissionManagerTest, ASandboxedUserWithoutARecordOrHomeStillGetsTheSystemFilesProbed) {
    machine().setEnvironmentValue("APP_SANDBOX_CONTAINER_ID", "cn.mirelon.ZorvoTool");
    grant(Kind::fullDiskAccess);
    put("/Users/tester/Library/Safari/CloudTabs.db");
    machine().addUser({"tester", 501, std::nullopt});
    EXPECT_FALSE(manager()->getFullDiskAccessIsEnabled());
    put("/Library/Preferences/com.apple.TimeMachine.plist");
    EXPECT_TRUE(manager()->getFullDiskAccessIsEnabled());
    machine().setConsoleUser("nobody-known");
    EXPECT_TRUE(manager()->getFullDiskAccessIsEnabled());
}

TEST_F(KZPermissionManagerTest, ScreenRecordingShowsInOtherApplicationsWindowNames) {
    auto own = makeWindow(CGRect::make(0, 0, 200, 100), NSWindowStyleMaskTitled);
    own->setTitle("Own window");
    addAppWithWindow("/System/Library/CoreServices/Dock.app", "com.apple.dock", "Dock", "Dock");
    // The tool's own window must reach the window server before the first check, to show that it
    // never counts.
    commit();
    struct Step {
        const char* name;
        std::function<void()> change;
        bool granted;
        bool expected;
    } steps[] = {
        {"only own and Dock windows, granted", [] {}, true, false},
        {"a nameless window of another app", [&] { addAppWithWindow("/Applications/Notes.app", "com.apple.Notes", "Notes", ""); }, true, false},
        {"a window of a process without a bundle", [&] { addWindow(addApplication("com.example.bare"), "Bare"); }, true, false},
        {"a named window of another app, not granted", [&] { addAppWithWindow("/Applications/Safari.app", "com.apple.Safari", "Safari", "Start"); },
         false, false},
        {"the same, granted", [] {}, true, true},
        {"before 10.15 it always holds", [&] { machine().setOSVersion({10, 14, 6}); }, false, true},
    };
    // Steps build on one another: each adds to the windows or OS version the one before left
    // behind.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        s.change();
        grant(Kind::screenRecording, s.granted);
        // Holds only for a named window of another bundled application besides the Dock with the
        // grant on, and unconditionally before 10.15.
        EXPECT_EQ(manager()->getScreenCaptureIsEnabled(), s.expected);
    }
}

TEST_F(KZPermissionManagerTest, AnEmptyWindowListMeansNoScreenRecording) {
    grant(Kind::screenRecording);
    ASSERT_TRUE(machine().windowServer().windows().empty());
    // With no windows at all nothing can show the grant, so the result is false even when granted.
    EXPECT_FALSE(manager()->getScreenCaptureIsEnabled());
}

TEST_F(KZPermissionManagerTest, TheRequestAlertOpensThePaneOnItsFirstButton) {
    grant(Kind::accessibility);
    // Granted types and none return true without any alert.
    EXPECT_TRUE(manager()->checkPermission(KZPermissionAuthType::none));
    EXPECT_TRUE(manager()->checkPermission(KZPermissionAuthType::accessibility));
    EXPECT_TRUE(machine().shownAlerts().empty());

    // The queued answer 1 picks the second button, Cancel, so no pane opens; answer 0 below picks
    // Open System Settings.
    machine().pushModalAnswer(1);
    EXPECT_FALSE(manager()->checkPermission(KZPermissionAuthType::fullDiskAccess));
    EXPECT_TRUE(opened().empty());
    machine().pushModalAnswer(0);
    EXPECT_FALSE(manager()->checkPermission(KZPermissionAuthType::screenCapture));
    auto alerts = machine().shownAlerts();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].style, NSAlertStyleWarning);
    EXPECT_EQ(alerts[0].messageText, "Kind Tips");
    // The informative text names the tool by the bundle name the fixture set.
    EXPECT_EQ(alerts[0].informativeText, "ZorvoTool needs Full Disk Access. Open System Settings to allow it?");
    EXPECT_EQ(alerts[1].buttons, (std::vector<std::string>{"Open System Settings", "Cancel"}));
    EXPECT_EQ(opened(), (std::vector<std::string>{kScreenCapturePane}));
    // The Screen Recording pane comes after a picture request, which is what lists the tool there.
    EXPECT_EQ(sim::Permissions::shared().requests(), (std::vector<sim::Permissions::Request>{{Kind::screenRecording, "CGWindowListCreateImage"}}));
}

TEST_F(KZPermissionManagerTest, ThePanesOpenByTheirSelectors) {
    // The three pane openers must be reachable by selector name.
    for (const char* selector : {"openPrivacyAccessibilitySetting", "openFullDiskAccessSetting", "openScreenCaptureSetting"})
        EXPECT_TRUE(manager()->respondsToSelector(selector)) << selector;
    // The Accessibility pane comes with a mouse-up where the pointer is, ending the press that
    // opened it.
    auto mouseUps = mac::test::recordLeftMouseUps();
    machine().mouseMoved({300, 200});
    // Only the Accessibility opener posts a mouse-up, so the two calls yield one.
    manager()->performSelector("openPrivacyAccessibilitySetting");
    manager()->performSelector("openFullDiskAccessSetting");
    // The mouse-up is delivered on the next pass of the loop.
    runFor(0);
    EXPECT_EQ(opened(), (std::vector<std::string>{kAccessibilityPane, kFullDiskAccessPane}));
    EXPECT_EQ(*mouseUps, (std::vector<CGPoint>{CGPoint{300, 200}}));
}

TEST_F(KZPermissionManagerTest, TheWindowShowsAtTheFirstTickAndFinishesWhenEverythingIsGranted) {
    addAppWithWindow("/Applications/Safari.app", "com.apple.Safari", "Safari", "Start");
    int passed = 0;
    manager()->setAllAuthPassedHandler([&] { ++passed; });
    manager()->showPermissionAuth(kBoth);
    manager()->showPermissionAuth(kBoth);  // one timer all the same
    EXPECT_TRUE(manager()->allAuthPassed());  // only the watched models count
    // At 0.9 seconds the shared timer has not ticked, so no window exists; by 1.1 it has.
    runFor(0.9);
    EXPECT_FALSE(manager()->permissionWC());
    runFor(0.2);
    auto window = permissionWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->level(), NSFloatingWindowLevel);
    // Showing the window brings the tool to the front; the title is the bundle name plus
    // Permissions.
    EXPECT_EQ(machine().frontmostProcess(), appPid());
    EXPECT_EQ(window->title(), "ZorvoTool Permissions");
    EXPECT_TRUE(window->standardWindowButton(NSWindowZoomButton)->isHidden());
    EXPECT_FALSE(window->isOpaque());
    EXPECT_TRUE(window->isMovableByWindowBackground());
    auto first = manager()->permissionWC();
    manager()->showPermissionAuth(kBoth);  // asked again while it is open
    runFor(3);
    EXPECT_EQ(manager()->permissionWC(), first);  // refreshed, never made twice
    // Three refreshing ticks still leave only the one window.
    EXPECT_EQ(NSApplication::shared()->windows().size(), 1u);

    // With one of two held the handler stays silent and the timer keeps running.
    grant(Kind::accessibility);
    runFor(1);
    EXPECT_EQ(passed, 0);
    EXPECT_TRUE(manager()->monitorTimer());
    // Screen capture counts now because Safari's named window was added before showing.
    grant(Kind::screenRecording);
    runFor(1);
    // The tick that finds both held calls the handler once, closes and forgets the window and
    // stops the timer; later ticks cannot call it again.
    EXPECT_EQ(passed, 1);
    EXPECT_FALSE(manager()->permissionWC());
    EXPECT_FALSE(manager()->monitorTimer());
    EXPECT_TRUE(window->isClosed());
    runFor(5);
    EXPECT_EQ(passed, 1);
}

TEST_F(KZPermissionManagerTest, SkipClosesTheWindowFirstAndStopsTheTimer) {
    bool closedWhenSkipped = false;
    // Records whether the window was already gone when the skip handler ran.
    manager()->setSkipHandler([&] { closedWhenSkipped = !manager()->permissionWC() && NSApplication::shared()->windows().empty(); });
    manager()->showPermissionAuth(kBoth);
    runFor(1);
    auto controller = manager()->permissionWC();
    ASSERT_TRUE(controller);
    click(*controller->permissionVc()->skipBtn(), {5, 5});
    EXPECT_TRUE(manager()->isSkipped());
    EXPECT_TRUE(closedWhenSkipped);
    EXPECT_FALSE(manager()->monitorTimer());
    // The stopped timer reopens nothing later.
    runFor(3);
    EXPECT_FALSE(manager()->permissionWC());
}

TEST_F(KZPermissionManagerTest, TheCloseButtonStopsWatchingAndForgetsTheWindow) {
    manager()->showPermissionAuth(kBoth);
    runFor(1);
    auto window = permissionWindow();
    ASSERT_TRUE(window);
    auto close = window->standardWindowButton(NSWindowCloseButton);
    ASSERT_TRUE(close);
    click(*close, {close->bounds().size.width / 2, close->bounds().size.height / 2});
    EXPECT_TRUE(window->isClosed());
    EXPECT_FALSE(manager()->permissionWC());
    EXPECT_FALSE(manager()->monitorTimer());
    // Closing is not skipping.
    EXPECT_FALSE(manager()->isSkipped());
}

TEST_F(KZPermissionManagerTest, WatchingWithoutRepeatFinishesAsSoonAsEverythingIsGranted) {
    grant(Kind::accessibility);
    grant(Kind::screenRecording);
    addAppWithWindow("/Applications/Safari.app", "com.apple.Safari", "Safari", "Start");
    // With everything already held, both the pair and a list of only none finish at once: no
    // window opens and the timer is gone after a tick.
    for (const auto& models : {kBoth, std::vector<KZPermissionModel>{{KZPermissionAuthType::none, ""}}}) {
        manager()->monitorPermissionAuth(models, 0);
        EXPECT_TRUE(manager()->allAuthPassed());  // no permission counts as held here
        runFor(1);
        EXPECT_FALSE(manager()->monitorTimer());
        EXPECT_FALSE(manager()->permissionWC());
    }

    // Revoking screen recording leaves one permission missing, so the window opens at the first
    // tick and stays until the grant returns.
    grant(Kind::screenRecording, false);
    int passed = 0;
    manager()->setAllAuthPassedHandler([&] { ++passed; });
    manager()->monitorPermissionAuth(kBoth, 0);
    EXPECT_FALSE(manager()->allAuthPassed());
    runFor(1);
    ASSERT_TRUE(manager()->permissionWC());
    grant(Kind::screenRecording);
    runFor(1);
    EXPECT_EQ(passed, 1);
    EXPECT_FALSE(manager()->permissionWC());
    EXPECT_FALSE(manager()->monitorTimer());
}

TEST_F(KZPermissionManagerTest, WatchingWithRepeatOffersTheWindowEveryFewSecondsAndKeepsWatching) {
    int passed = 0;
    manager()->setAllAuthPassedHandler([&] { ++passed; });
    // With repeat 3, second() counts ticks: the window is offered only on the third, after which
    // the count restarts at 0.
    manager()->monitorPermissionAuth(kBoth, 3);
    runFor(2);
    EXPECT_FALSE(manager()->permissionWC());
    EXPECT_EQ(manager()->second(), 2);
    runFor(1);
    ASSERT_TRUE(manager()->permissionWC());
    EXPECT_EQ(manager()->second(), 0);
    grant(Kind::accessibility);
    grant(Kind::screenRecording);
    addAppWithWindow("/Applications/Safari.app", "com.apple.Safari", "Safari", "Start");
    runFor(3);  // ticks between the offers refresh the window, whose rows now report; the next offer finds nothing missing
    EXPECT_EQ(passed, 1);
    EXPECT_FALSE(manager()->permissionWC());
    EXPECT_TRUE(manager()->monitorTimer());  // this mode keeps watching
}
