/*
 * Exercises DisplayManager on the SwitcherTest fixture's simulated machine. It covers which
 * running applications get a model, how models follow launches and quits, and how the switcher
 * answers its hot key, modifier changes, clicks and quits while it is up. Tests set up
 * applications and windows, call start(), drive events, then call runFor so queued notices and
 * actions run before the expectations. Table-driven tests use SCOPED_TRACE so a failure names its
 * case.
 */
#include "Main/AppManager/DisplayManager.h"

#include <gtest/gtest.h>

#include "AppKit/NSWorkspace.h"
#include "Classes/Main/AppManager/SwitcherTest.h"
#include "KZPermission/KZPermissionManager.h"
#include "Main/Display/model/ApplicationModel.h"
#include "Main/Display/model/ApplicationWindowModel.h"
#include "Main/Display/model/DisplayModel.h"

namespace zorvo {
namespace {

using test::SwitcherTest;

class DisplayManagerTest : public SwitcherTest {};

TEST_F(DisplayManagerTest, TracksUsableApplicationsOnly) {
    struct Case {
        const char* what;
        const char* bundleIdentifier;
        const char* path;
        // The activation policy given to runApp. The cases use 0 for a regular application, 1 for
        // an accessory and 2 for a background-only process, matching
        // NSApplicationActivationPolicy.
        std::int64_t policy;
        bool tracked;
    };
    // The cases leave out bundles nested in another bundle, folders outside the applications
    // folders, the tool, its preferences application, background-only processes and entries
    // missing an identifier or a path. The Finder is tracked outside those folders only under its
    // exact identifier, and the main application is tracked.
    const std::vector<Case> cases = {
        {"an application in /Applications", "com.apple.Safari", "/Applications/Safari.app", 0, true},
        {"an accessory application in /Applications", "com.example.menu", "/Applications/Menu.app", 1, true},
        {"an application nested in another's bundle", "com.apple.dt.Instruments", "/Applications/Xcode.app/Contents/Applications/Instruments.app", 0, false},
        {"the Finder outside /Applications", "com.apple.finder", "/System/Library/CoreServices/Finder.app", 0, true},
        {"a system application named with other capitals", "com.apple.Finder", "/System/Library/CoreServices/Finder.app", 0, false},
        {"an application on an external volume", "com.example.portable", "/Volumes/Stick/Portable.app", 0, true},
        {"a tool in another folder", "com.example.tool", "/Users/tester/Tools/Tool.app", 0, false},
        {"an applications folder of the user", "com.example.local", "/Users/tester/Applications/Local.app", 0, true},
        {"a background-only process", "com.example.daemon", "/Applications/Daemon.app", 2, false},
        {"the preferences application", "cn.mirelon.Zorvo.Preferences", "/Applications/ZorvoPreferences.app", 0, false},
        {"the tool itself", "cn.mirelon.ZorvoTool", "/Applications/ZorvoTool.app", 0, false},
        {"the main application", "cn.mirelon.Zorvo", "/Applications/Zorvo.app", 0, true},
        {"no bundle identifier", "", "/Applications/Bare.app", 0, false},
        {"no bundle path", "com.example.bare", "", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto app = runApp(c.bundleIdentifier, c.path, c.policy);
        // start() is never called, so addRunningApp alone decides; its result and the presence of
        // a model must agree.
        EXPECT_EQ(manager()->addRunningApp(app), c.tracked);
        EXPECT_EQ(modelOf(app) != nullptr, c.tracked);
    }
}

TEST_F(DisplayManagerTest, TwoInstancesOfOneApplicationShareOneModelAndTheSecondQuittingKeepsIt) {
    auto first = runApp("com.apple.TextEdit", "/Applications/TextEdit.app");
    // Models are keyed by bundle identifier, so the second TextEdit adds no model and the model
    // keeps the first instance's running application.
    auto second = runApp("com.apple.TextEdit", "/Applications/TextEdit.app");
    manager()->start();
    ASSERT_EQ(manager()->appArr().size(), 1u);
    EXPECT_EQ(manager()->appArr()[0]->runningApp(), first);

    // Quitting the instance the model does not hold leaves the model; quitting the one it holds
    // removes it, once runFor has let the termination notice through.
    machine().terminateProcess(second->processIdentifier());
    runFor(0.1);
    ASSERT_EQ(manager()->appArr().size(), 1u);
    EXPECT_EQ(manager()->appArr()[0]->runningApp(), first);

    machine().terminateProcess(first->processIdentifier());
    runFor(0.1);
    EXPECT_TRUE(manager()->appArr().empty());
}

TEST_F(DisplayManagerTest, ABackgroundProcessWithTheSameIdentifierKeepsNoModelAlive) {
    auto app = runApp("com.example.Mail", "/Applications/Mail.app");
    // Same identifier as the regular Mail but background-only (policy 2), so it gets no model and
    // does not keep Mail's model after the regular process quits.
    runApp("com.example.Mail", "/Applications/Mail.app", 2);
    manager()->start();
    ASSERT_NE(modelOf(app), nullptr);
    machine().terminateProcess(app->processIdentifier());
    runFor(0.1);
    EXPECT_TRUE(manager()->appArr().empty());
}

TEST_F(DisplayManagerTest, ApplicationsStartingLaterAreTracked) {
    manager()->start();
    auto app = runApp("com.apple.Notes", "/Applications/Notes.app");
    // Launches reach the manager as notices, so the model exists only once the run loop has run.
    EXPECT_EQ(modelOf(app), nullptr);
    runFor(0.1);
    EXPECT_NE(modelOf(app), nullptr);
    // Quit and started again, it is tracked again: the quit left nothing of it behind.
    machine().terminateProcess(app->processIdentifier());
    runFor(0.1);
    EXPECT_EQ(modelOf(app), nullptr);
    auto again = runApp("com.apple.Notes", "/Applications/Notes.app");
    runFor(0.1);
    EXPECT_NE(modelOf(again), nullptr);
    // Loaded afresh, every running application is tracked once more.
    manager()->loadRunningApps();
    ASSERT_EQ(manager()->appArr().size(), 1u);
    EXPECT_EQ(manager()->appArr()[0]->runningApp(), again);
}

TEST_F(DisplayManagerTest, AWebContentProcessStartingRefreshesTheBrowsersWindows) {
    auto safari = runApp("com.apple.Safari", "/Applications/Safari.app");
    manager()->start();
    auto model = modelOf(safari);
    ASSERT_NE(model, nullptr);
    addWindow(safari, "Start Page", {60, 40, 1200, 800});
    runFor(0.1);  // before the browser's own report of the new window is acted on
    ASSERT_TRUE(model->windows().empty());

    // Starting a background WebKit content process makes the manager reread the browser's windows,
    // so the new window appears without the browser's own report.
    runApp("com.apple.WebKit.WebContent", "/System/Library/Frameworks/WebKit.framework/XPCServices/com.apple.WebKit.WebContent.xpc", 2);
    runFor(0.1);
    ASSERT_EQ(model->windows().size(), 1u);
    EXPECT_EQ(model->windows()[0]->title(), "Start Page");
}

TEST_F(DisplayManagerTest, TheSwitcherHotKeyOpensTheSwitcherWithTheFirstTarget) {
    notesAndMail();

    // The first press shows the switcher with its target at index 0; a further press while it is
    // up moves the target on by one.
    pressHotKey();
    ASSERT_TRUE(manager()->isShowing());
    ASSERT_NE(manager()->nextDisplayModel(), nullptr);
    EXPECT_EQ(manager()->nextDisplayModel()->windowModel()->title(), "Inbox");
    EXPECT_EQ(manager()->currentIndex(), 0);

    // Pressed again while it is up: the target moves on.
    pressHotKey();
    EXPECT_EQ(manager()->nextDisplayModel()->windowModel()->title(), "Groceries");
    EXPECT_EQ(manager()->currentIndex(), 1);
}

TEST_F(DisplayManagerTest, ShiftWhileTheHotKeyIsHeldClosesAndActivatesTheTarget) {
    notesAndMail();
    pressHotKey();
    pressHotKey();
    ASSERT_EQ(manager()->nextDisplayModel()->windowModel()->title(), "Groceries");

    // Shift added while Option is still held closes the switcher, clears the target and brings the
    // target's application, Notes, to the front.
    machine().flagsChanged(kOption | kShift);
    runFor(0.1);
    EXPECT_FALSE(manager()->isShowing());
    EXPECT_EQ(manager()->nextDisplayModel(), nullptr);
    EXPECT_EQ(frontmostIdentifier(), "com.apple.Notes");
}

TEST_F(DisplayManagerTest, AHotKeyWithoutModifiersClosesAtEveryModifierChange) {
    auto notes = runApp("com.apple.Notes", "/Applications/Notes.app");
    addWindow(notes, "Groceries", {100, 100, 600, 400});
    constexpr std::uint16_t kF13 = 105;
    // With no modifiers in the hot key, any change of the modifier flags, here Shift pressed,
    // closes the switcher.
    config()->setAllWindowHotKey(kz::KZShortcut::make(kF13, 0));
    manager()->start();
    machine().keyDown(kF13, 0);
    machine().keyUp(kF13, 0);
    runFor(0.01);
    ASSERT_TRUE(manager()->isShowing());
    machine().flagsChanged(kShift);
    runFor(0.01);
    EXPECT_FALSE(manager()->isShowing());
}

TEST_F(DisplayManagerTest, AReleaseBeforeTheQueuedHotKeyActionRunsEndsTheSwitch) {
    config()->setDefaultSelectWindowType(1);
    notesAndMail();

    // Both reach the tool before its main queue runs the hot key's action.
    machine().keyDown(kTab, kOption);
    machine().keyUp(kTab, kOption);
    machine().flagsChanged(0);
    // A single runFor runs the queued hot key action after the release has already arrived; the
    // switch still ends closed with Notes in front instead of staying up.
    runFor(0.1);
    EXPECT_FALSE(manager()->isShowing());
    EXPECT_EQ(frontmostIdentifier(), "com.apple.Notes");
}

// The monitor sees a click as it happens, before the clicked application comes to the front: with
// the tool (which the switcher brings forward) or the main application in front the switcher stays
// up; with a third application in front it closes.
TEST_F(DisplayManagerTest, AClickIntoAnotherApplicationClosesTheSwitcherOnlyWhileAThirdIsFrontmost) {
    struct Case {
        const char* what;
        const char* frontmost;  // brought to the front after the switcher opened; "" leaves the tool there
        bool closes;
    };
    const std::vector<Case> cases = {
        {"the tool in front", "", false},
        {"the main application in front", "cn.mirelon.Zorvo", false},
        {"a third application in front", "com.apple.mail", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case after the first starts on a fresh machine, so the previous case's applications
        // and windows are gone.
        if (&c != &cases.front()) freshMachine();
        auto notes = runApp("com.apple.Notes", "/Applications/Notes.app");
        auto mail = runApp("com.apple.mail", "/Applications/Mail.app");
        auto zorvo = runApp("cn.mirelon.Zorvo", "/Applications/Zorvo.app");
        addWindow(notes, "Groceries", {100, 100, 600, 400});
        addWindow(mail, "Inbox", {800, 150, 500, 400});
        manager()->start();
        pressHotKey();
        ASSERT_EQ(frontmostIdentifier(), "cn.mirelon.ZorvoTool");
        // Brings forward the application the case names; with an empty name neither matches and
        // the tool stays in front.
        for (const auto& app : {mail, zorvo})
            if (app->bundleIdentifier() == c.frontmost) machine().setFrontmostProcess(app->processIdentifier());
        runFor(0.1);
        ASSERT_TRUE(manager()->isShowing());
        machine().click({300, 300});  // on the Notes window, beside the panel
        runFor(0.1);
        EXPECT_EQ(manager()->isShowing(), !c.closes);
        // The click brought Notes forward all the same.
        EXPECT_EQ(frontmostIdentifier(), "com.apple.Notes");
        // Closes the switcher so the next case starts without it.
        manager()->hideAndActivate();
        runFor(0.2);
    }
}

TEST_F(DisplayManagerTest, AnApplicationQuittingWhileTheSwitcherIsUpLeavesIt) {
    auto mail = notesAndMail().mail;
    pressHotKey();
    ASSERT_EQ(shownTitles(), (std::vector<std::string>{"Inbox", "Groceries"}));

    // The quit drops Mail's model and its entry while the switcher stays up, and the target moves
    // to the remaining Groceries window.
    machine().terminateProcess(mail->processIdentifier());
    runFor(0.1);
    EXPECT_TRUE(manager()->isShowing());
    EXPECT_EQ(modelOf(mail), nullptr);
    EXPECT_EQ(shownTitles(), (std::vector<std::string>{"Groceries"}));
    ASSERT_NE(manager()->nextDisplayModel(), nullptr);
    EXPECT_EQ(manager()->nextDisplayModel()->windowModel()->title(), "Groceries");
}

TEST_F(DisplayManagerTest, QuittingAnApplicationFromTheSwitcherDropsItsModel) {
    auto notes = runApp("com.apple.Notes", "/Applications/Notes.app");
    addWindow(notes, "Groceries", {100, 100, 600, 400});
    // A window of another application stays, so the Screen Recording test still finds one.
    addWindow(runApp("com.apple.Music", "/Applications/Music.app", 2), "Now Playing", {900, 100, 400, 300});
    manager()->start();
    pressHotKey();
    // Quitting through the model instead of the machine; once handled, the model is gone and the
    // open switcher has no entries and no target.
    modelOf(notes)->quitApp();
    runFor(0.1);
    EXPECT_EQ(modelOf(notes), nullptr);
    EXPECT_TRUE(manager()->isShowing());
    EXPECT_TRUE(shownTitles().empty());
    EXPECT_EQ(manager()->nextDisplayModel(), nullptr);
}

TEST_F(DisplayManagerTest, WithoutThePermissionsThePermissionWindowComesInstead) {
    auto notes = runApp("com.apple.Notes", "/Applications/Notes.app");
    addWindow(notes, "Groceries", {100, 100, 600, 400});
    grantScreenRecording(false);
    manager()->start();
    pressHotKey();
    // Without Screen Recording the hot key leaves the switcher closed.
    EXPECT_FALSE(manager()->isShowing());
    runFor(1.1);  // the permission window comes at its timer's first tick
    EXPECT_NE(kz::KZPermissionManager::shared()->permissionWC(), nullptr);
}

// Only whole path components name bundles: ".app" inside a name, or in a folder's name that is no
// bundle, leaves the application on its own.
TEST_F(DisplayManagerTest, AnApplicationInsideAnotherIsToldByItsBundleComponents) {
    struct Case {
        const char* path;
        bool tracked;
    };
    const std::vector<Case> cases = {
        {"/Applications/Foo.apple.app", true},
        {"/Applications/Foo.application/Bar.app", true},
        {"/Applications/Tools.app.d/Tool.app", true},
        {"/Applications/Outer.app/Contents/Helpers/Inner.app", false},
        {"/Volumes/Disk.app/Portable.app", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Gives each case its own identifier from its position, so the second case gets
        // com.example.app1, because instances sharing an identifier share one model.
        auto app = runApp("com.example.app" + std::to_string(&c - &cases.front()), c.path);
        // Foo.apple.app and Foo.application hold .app only inside a name, and Tools.app.d is a
        // folder, so those applications are tracked. Outer.app and Disk.app are whole bundle
        // components, so the applications inside them are not.
        EXPECT_EQ(manager()->addRunningApp(app), c.tracked);
    }
}

}  // namespace
}  // namespace zorvo
