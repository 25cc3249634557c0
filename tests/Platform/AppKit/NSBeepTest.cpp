#include "AppKit/NSBeep.h"

#include <gtest/gtest.h>

#include "AudioToolbox/AudioServices.h"
#include "Sim/SoundSettings.h"
#include "Testing/AppKitTest.h"

using namespace mac;

namespace {

class NSBeepTest : public test::AppKitTest {
protected:
    std::size_t beeps() const { return sim::SoundSettings::shared().alertSoundsPlayed().size(); }
};

TEST_F(NSBeepTest, TheMachineHearsEveryBeepAndAKeyNobodyTakesBeeps) {
    NSBeep();
    EXPECT_EQ(sim::SoundSettings::shared().alertSoundsPlayed(), std::vector<std::uint32_t>{kSystemSoundID_UserPreferredAlert});

    auto window = makeWindow(CGRect::make(100, 100, 200, 100), NSWindowStyleMaskTitled);
    window->makeKeyAndOrderFront();
    commit();
    machine().keyDown(0, 0);  // "a", and no view takes keys
    machine().keyUp(0, 0);
    commit();
    EXPECT_EQ(beeps(), 2u);
    machine().flagsChanged(NSEventModifierFlagShift);  // modifiers alone never beep
    commit();
    EXPECT_EQ(beeps(), 2u);
}

}  // namespace
