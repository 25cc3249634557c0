// The hot key that ends a switch: the one in force, its four modifiers only; and what further
// presses and letting go do to the single panel.

#include <gtest/gtest.h>

#include "AppKit/NSEvent.h"
#include "AppKit/NSWindow.h"
#include "Classes/Main/AppManager/SwitcherTest.h"
#include "Main/AppManager/AppManager.h"
#include "Main/Display/DisplayViewController.h"
#include "Main/Display/DisplayWindowController.h"
#include "Main/Display/model/ApplicationWindowModel.h"
#include "Main/Display/model/DisplayModel.h"

namespace zorvo {
namespace {

using test::SwitcherTest;

class DisplayManagerHotKeyTest : public SwitcherTest {
protected:
    static constexpr std::uint16_t kGrave = 50;
    static constexpr std::uint64_t kCommand = mac::NSEventModifierFlagCommand, kCapsLock = mac::NSEventModifierFlagCapsLock,
                                   kFunction = mac::NSEventModifierFlagFunction;

    // Notes' window focused before Mail's: the switch starts on Mail's "Inbox".
    void twoWindows() { mail_ = notesAndMail().mail; }
    std::string targetTitle() {
        auto target = manager()->nextDisplayModel();
        return target && target->windowModel() ? target->windowModel()->title() : "";
    }
    void flags(std::uint64_t modifierFlags) {
        machine().flagsChanged(modifierFlags);
        runFor(0.01);
    }
    std::shared_ptr<mac::NSRunningApplication> mail_;
};

// The settings may name another hot key before the hot-key notice registers it: the one registered
// opens the switcher, and its modifiers keep it open.
TEST_F(DisplayManagerHotKeyTest, TheHotKeyInForceKeepsTheSwitchOpenUntilItIsLetGo) {
    twoWindows();
    auto changed = Config::make();
    changed->setAllWindowHotKey(kz::KZShortcut::make(kGrave, kCommand));
    AppManager::shared()->setConfig(changed);

    flags(kOption);
    pressHotKey();
    ASSERT_TRUE(manager()->isShowing()) << "the release test looked at the settings' hot key";
    flags(kOption | kCapsLock);
    EXPECT_TRUE(manager()->isShowing()) << "Option is still held";
    flags(kOption);
    pressHotKey();
    EXPECT_EQ(targetTitle(), "Groceries");
    flags(0);
    EXPECT_FALSE(manager()->isShowing());
    runFor(0.2);
    EXPECT_EQ(frontmostIdentifier(), "com.apple.Notes");

    // The hot-key notice: Command-` is in force, and Option-Tab is nobody's.
    manager()->registerHotKey();
    flags(kOption);
    pressHotKey();
    EXPECT_FALSE(manager()->isShowing());
    flags(kCommand);
    machine().keyDown(kGrave, kCommand);
    machine().keyUp(kGrave, kCommand);
    runFor(0.01);
    ASSERT_TRUE(manager()->isShowing());
    flags(kCommand | kOption);
    EXPECT_FALSE(manager()->isShowing());
}

// Caps Lock and Fn are no part of the hot key: toggling them while it is held, or pressing it with
// Caps Lock on, keeps the switch going.
TEST_F(DisplayManagerHotKeyTest, OnlyTheFourModifiersEndASwitch) {
    twoWindows();
    flags(kCapsLock);
    flags(kCapsLock | kOption);
    machine().keyDown(kTab, kOption | kCapsLock);
    machine().keyUp(kTab, kOption | kCapsLock);
    runFor(0.01);
    ASSERT_TRUE(manager()->isShowing());
    for (std::uint64_t held : {kOption, kOption | kFunction, kOption | kCapsLock | kFunction, kOption | kCapsLock}) {
        SCOPED_TRACE(held);
        flags(held);
        EXPECT_TRUE(manager()->isShowing());
    }
    flags(kCapsLock);
    EXPECT_FALSE(manager()->isShowing());
}

TEST_F(DisplayManagerHotKeyTest, ThePressWhileTheSinglePanelIsUpBringsTheToolBackAndLettingGoClosesThePanel) {
    config()->setDesktopDisplayStyle(DesktopDisplayStyle::single);
    twoWindows();
    pressHotKey();
    ASSERT_TRUE(manager()->displayWC());
    auto window = manager()->displayWC()->vc()->view()->window();
    ASSERT_TRUE(window && window->isVisible());

    // Another application comes forward meanwhile; the next press moves the target and brings the
    // tool in front again.
    machine().setFrontmostProcess(mail_->processIdentifier());
    runFor(0.01);
    ASSERT_EQ(frontmostIdentifier(), "com.apple.mail");
    pressHotKey();
    EXPECT_EQ(frontmostIdentifier(), "cn.mirelon.ZorvoTool");
    EXPECT_EQ(targetTitle(), "Groceries");

    flags(0);
    runFor(0.2);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(manager()->displayWC(), nullptr);
    EXPECT_EQ(frontmostIdentifier(), "com.apple.Notes");
}

}  // namespace
}  // namespace zorvo
