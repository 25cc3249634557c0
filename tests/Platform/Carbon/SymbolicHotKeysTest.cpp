/*
 * Checks that pushing a symbolic hot-key mode with every system hot key disabled lets a
 * combination the system holds reach this application's local monitor, but only while this
 * application is frontmost. Popping the returned tokens gives the combination back to the system.
 * Pushes nest, so the hold stays lifted until the outer push is popped.
 */
#include "Carbon/SymbolicHotKeys.h"

#include "AppKit/NSEvent.h"
#include "Sim/HotKeyTable.h"
#include "Testing/MachineTest.h"

using namespace mac;

namespace {

// The system holds Command-Space; this application watches the key-downs it gets.
class SymbolicHotKeyModeTest : public test::MachineTest {
protected:
    static constexpr std::uint16_t kSpaceKey = 49;
    static constexpr std::uint64_t kCommandBit = NSEventModifierFlagCommand;

    void SetUp() override {
        MachineTest::SetUp();
        self_ = addApplication("cn.mirelon.ZorvoTool", true);
        other_ = addApplication("com.apple.Safari");
        machine().setFrontmostProcess(self_);
        sim::HotKeyTable::shared().addTaken({kSpaceKey, kCommandBit, "system", true});
        NSEvent::addLocalMonitorForEvents(NSEventMaskFromType(NSEventTypeKeyDown), [this](const NSEventRef& event) {
            ++heard_;
            return event;
        });
    }
    // Sends one Command-Space down and up and returns how many key-downs the monitor counted: 0
    // while the system holds the combination, 1 while the hold is suspended.
    int pressHeard() {
        int before = heard_;
        machine().keyDown(kSpaceKey, kCommandBit);
        machine().keyUp(kSpaceKey, kCommandBit);
        runFor(0);
        return heard_ - before;
    }

    std::int32_t self_ = 0, other_ = 0;
    int heard_ = 0;
};

}  // namespace

TEST_F(SymbolicHotKeyModeTest, SuspendedSystemHotKeysReachTheFrontmostApplicationUntilPopped) {
    EXPECT_EQ(pressHeard(), 0);
    void* outer = PushSymbolicHotKeyMode(kHIHotKeyModeAllDisabled);
    void* inner = PushSymbolicHotKeyMode(kHIHotKeyModeAllDisabled);
    EXPECT_EQ(pressHeard(), 1);
    // Only while this application is frontmost.
    machine().setFrontmostProcess(other_);
    // With the other application frontmost the press goes there, so the count stays at the 1 from
    // the previous pressHeard.
    machine().keyDown(kSpaceKey, kCommandBit);
    runFor(0);
    machine().setFrontmostProcess(self_);
    EXPECT_EQ(heard_, 1);
    PopSymbolicHotKeyMode(inner);
    EXPECT_EQ(pressHeard(), 1);  // the outer push still holds
    PopSymbolicHotKeyMode(outer);
    PopSymbolicHotKeyMode(outer);  // twice: nothing more
    EXPECT_EQ(pressHeard(), 0);
    // The table still lists the hot key as the system's.
    Value hotKeys;
    // Suspension never removed the system's entry: the copied list still has its single element.
    ASSERT_EQ(CopySymbolicHotKeys(&hotKeys), noErr);
    ASSERT_TRUE(hotKeys.array());
    EXPECT_EQ(hotKeys.array()->size(), 1u);
}
