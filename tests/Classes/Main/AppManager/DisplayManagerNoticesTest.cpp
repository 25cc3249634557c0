// The controller's notices and its end: a Space change, a screen change, Skip in the permission
// window, and stop().

#include <gtest/gtest.h>

#include "AppKit/NSEvent.h"
#include "AppKit/NSScreen.h"
#include "Classes/Main/AppManager/SwitcherTest.h"
#include "KZPermission/KZPermissionManager.h"
#include "Main/Display/DisplayViewController.h"
#include "Main/Display/DisplayWindowController.h"
#include "Main/Display/model/ApplicationModel.h"

namespace zorvo {
namespace {

using test::SwitcherTest;

class DisplayManagerNoticesTest : public SwitcherTest {
protected:
    // Notes with one window, and Mail in front so that Notes' windows are not read at tracking.
    std::shared_ptr<mac::NSRunningApplication> notesBehindMail() {
        auto notes = runApp("com.apple.Notes", "/Applications/Notes.app");
        addWindow(notes, "Groceries", {100, 100, 600, 400});
        machine().setFrontmostProcess(runApp("com.apple.mail", "/Applications/Mail.app")->processIdentifier());
        return notes;
    }
};

TEST_F(DisplayManagerNoticesTest, ASpaceChangeRefreshesTheWindowsOfEveryTrackedApplication) {
    auto notes = notesBehindMail();
    manager()->start();
    ASSERT_TRUE(modelOf(notes)->windows().empty());
    machine().activeSpaceDidChange();
    runFor(0.01);
    EXPECT_EQ(modelOf(notes)->windows().size(), 1u);
    EXPECT_FALSE(manager()->isShowing());
}

// A screen change while the switcher is up closes its per-screen panels and leaves new, hidden ones,
// one per screen; the switcher counts as up until it is let go.
TEST_F(DisplayManagerNoticesTest, AScreenChangeReplacesThePerScreenPanelsByHiddenOnes) {
    notesBehindMail();
    config()->setDesktopDisplayStyle(DesktopDisplayStyle::perScreen);
    manager()->start();
    pressHotKey();
    ASSERT_EQ(manager()->displayArr().size(), 1u);
    auto shown = manager()->displayArr()[0]->vc()->view()->window();
    ASSERT_TRUE(shown && shown->isVisible());

    machine().setScreens({{1, mac::CGRect::make(0, 0, 1440, 900), mac::CGRect::make(0, 0, 1440, 875), true},
                          {2, mac::CGRect::make(1440, 0, 1280, 900), mac::CGRect::make(1440, 0, 1280, 900)}});
    mac::NSScreen::screensDidChange();
    runFor(0.01);
    EXPECT_TRUE(shown->isClosed());
    ASSERT_EQ(manager()->displayArr().size(), 2u);
    auto screens = mac::NSScreen::screens();
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& panel = manager()->displayArr()[i];
        EXPECT_EQ(panel->vc()->screen(), screens[i]);
        EXPECT_TRUE(panel->vc()->dataArr().empty());
        auto window = panel->vc()->view()->window();
        EXPECT_FALSE(window && window->isVisible());
    }
    EXPECT_TRUE(manager()->isShowing());
    machine().flagsChanged(0);
    runFor(0.2);
    EXPECT_FALSE(manager()->isShowing());
}

// The hidden panels a screen change leaves while the switcher is down take none of the tool's keys;
// the next switch still takes them while it is up.
TEST_F(DisplayManagerNoticesTest, PanelsLeftHiddenByAScreenChangeTakeNoKeys) {
    constexpr std::uint16_t kReturn = 36;
    notesBehindMail();
    config()->setDesktopDisplayStyle(DesktopDisplayStyle::perScreen);
    manager()->start();
    mac::NSScreen::screens();  // the screens as they were before
    machine().setScreens({{1, mac::CGRect::make(0, 0, 1440, 900), mac::CGRect::make(0, 0, 1440, 875), true},
                          {2, mac::CGRect::make(1440, 0, 1280, 900), mac::CGRect::make(1440, 0, 1280, 900)}});
    runFor(0.01);
    ASSERT_EQ(manager()->displayArr().size(), 2u);
    ASSERT_FALSE(manager()->isShowing());
    // Whether a monitor of the tool's made now hears a Return pressed in the tool.
    auto heardReturn = [&] {
        bool heard = false;
        auto token = mac::NSEvent::addLocalMonitorForEvents(mac::NSEventMaskFromType(mac::NSEventTypeKeyDown), [&](const mac::NSEventRef& e) {
            heard |= e->keyCode() == kReturn;
            return e;
        });
        machine().setFrontmostProcess(machine().currentProcess());
        machine().keyDown(kReturn, kOption);
        runFor(0.01);
        mac::NSEvent::removeMonitor(token);
        return heard;
    };
    EXPECT_TRUE(heardReturn());
    pressHotKey();
    ASSERT_TRUE(manager()->isShowing());
    EXPECT_FALSE(heardReturn());
}

TEST_F(DisplayManagerNoticesTest, AfterSkipTheHotKeyDoesNothingEvenOnceThePermissionsAreGranted) {
    notesBehindMail();
    grantScreenRecording(false);
    manager()->start();
    pressHotKey();
    ASSERT_FALSE(manager()->isShowing());
    kz::KZPermissionManager::shared()->skipPermissions();
    EXPECT_TRUE(manager()->skipAuth());
    grantScreenRecording(true);
    pressHotKey();
    EXPECT_FALSE(manager()->isShowing());
}

TEST_F(DisplayManagerNoticesTest, StopUndoesStart) {
    notesBehindMail();
    manager()->start();
    pressHotKey();
    ASSERT_TRUE(manager()->isShowing());
    manager()->stop();
    EXPECT_FALSE(manager()->isShowing());
    EXPECT_TRUE(manager()->appArr().empty());
    // No hot key, no following of the running applications.
    pressHotKey();
    EXPECT_FALSE(manager()->isShowing());
    runApp("com.apple.Books", "/Applications/Books.app");
    runFor(0.1);
    EXPECT_TRUE(manager()->appArr().empty());
}

}  // namespace
}  // namespace zorvo
