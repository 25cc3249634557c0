// The permission gate's handlers: what granting the last permission and quitting from the
// permission window do to the switcher and the tool.

#include <gtest/gtest.h>

#include "AppKit/NSApplication.h"
#include "AppKit/NSButton.h"
#include "AppKit/NSWindow.h"
#include "CoreGraphics/CGGeometry.h"
#include "Classes/Main/AppManager/SwitcherTest.h"
#include "KZCFNotificationCenter.h"
#include "KZPermission/KZPermissionManager.h"
#include "KZPermission/KZPermissionViewController.h"
#include "KZPermission/KZPermissionWindowController.h"
#include "Main/Display/model/ApplicationModel.h"
#include "Main/NotificationNames.h"

namespace zorvo {
namespace {

using test::SwitcherTest;

class DisplayManagerPermissionTest : public SwitcherTest {
protected:
    std::shared_ptr<kz::KZPermissionManager> permissions() { return kz::KZPermissionManager::shared(); }
    // A press of the hot key without Screen Recording, and the permission window at its first tick.
    void openThePermissionWindow() {
        pressHotKey();
        ASSERT_FALSE(manager()->isShowing());
        runFor(1);
        ASSERT_TRUE(permissions()->permissionWC());
    }
};

// Accessibility was granted all along, so the models hold the focus history: granting Screen
// Recording keeps them, and the first switch after it is in focus order.
TEST_F(DisplayManagerPermissionTest, GrantingTheLastPermissionKeepsTheModelsAndTheirFocusOrder) {
    auto notes = runApp("com.apple.Notes", "/Applications/Notes.app");
    auto mail = runApp("com.apple.mail", "/Applications/Mail.app");
    auto safari = runApp("com.apple.Safari", "/Applications/Safari.app");
    addWindow(notes, "Groceries", {100, 100, 600, 400});
    addWindow(mail, "Inbox", {200, 150, 900, 600});
    addWindow(safari, "Start Page", {60, 40, 1200, 800});
    grantScreenRecording(false);
    manager()->start();
    focus(notes, 10);
    focus(mail, 30);
    focus(safari, 20);
    auto models = manager()->appArr();
    openThePermissionWindow();

    grantScreenRecording(true);
    runFor(1);
    ASSERT_FALSE(permissions()->permissionWC()) << "all granted at the window's next tick";
    EXPECT_EQ(manager()->appArr(), models);
    pressHotKey();
    EXPECT_EQ(shownTitles(), (std::vector<std::string>{"Inbox", "Start Page", "Groceries"}));
}

// The gate's own Quit handler: the main application hears that the tool goes, and the window ends it.
TEST_F(DisplayManagerPermissionTest, QuittingFromThePermissionWindowTellsTheMainApplicationAndEndsTheTool) {
    addWindow(runApp("com.apple.Notes", "/Applications/Notes.app"), "Groceries", {100, 100, 600, 400});
    grantScreenRecording(false);
    auto listener = mac::NSObject::make();
    int heard = 0;
    kz::KZCFNotificationCenter::shared()->addObserver(listener, NSNotificationNameToolAppQuit_Zorvo, [&](const auto&) { ++heard; });
    manager()->start();
    openThePermissionWindow();
    EXPECT_FALSE(terminated());
    // A click on the Quit button, as the user gives it.
    auto quit = permissions()->permissionWC()->permissionVc()->quitBtn();
    mac::CGRect bounds = quit->bounds();
    mac::CGPoint centre = quit->convertPointToView({bounds.origin.x + bounds.size.width / 2, bounds.origin.y + bounds.size.height / 2}, nullptr);
    machine().click(mac::CGFlip(quit->window()->convertPointToScreen(centre)));
    runFor(0);
    EXPECT_TRUE(terminated());
    EXPECT_TRUE(runUntil([&] { return heard == 1; }));
    EXPECT_EQ(mac::NSApplication::shared()->terminateCount(), 1);
}

}  // namespace
}  // namespace zorvo
