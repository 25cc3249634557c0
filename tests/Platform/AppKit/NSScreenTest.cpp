/*
 * Checks that NSScreen::screens() hands back the same screen objects on repeated calls until the
 * simulated machine's screen set changes. When it changes, one
 * NSApplicationDidChangeScreenParametersNotification is posted and new objects replace the old
 * ones. Setting the machine's current screens again posts nothing and keeps the objects.
 */
#include "AppKit/NSScreen.h"

#include <gtest/gtest.h>

#include "Foundation/NSNotificationCenter.h"
#include "Testing/AppKitTest.h"

using namespace mac;

class NSScreenTest : public test::AppKitTest {};

TEST_F(NSScreenTest, ScreensKeepTheirObjectsUntilTheMachinesScreensChange) {
    int posts = 0;
    auto token = NSNotificationCenter::defaultCenter()->addObserverForName(std::string(NSApplicationDidChangeScreenParametersNotification),
                                                                            nullptr, nullptr, [&](const auto&) { ++posts; });
    auto before = NSScreen::screens();
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(NSScreen::screens(), before);
    EXPECT_EQ(before[0]->deviceDescription()["NSScreenNumber"].exactly<std::uint32_t>(), 1u);

    // The second screen's trailing false goes with the later expectation that its device
    // description carries no NSScreenNumber.
    machine().setScreens({sim::Screen{1, CGRect::make(0, 0, 1440, 900), CGRect::make(0, 0, 1440, 875), true, 2.0},
                          sim::Screen{2, CGRect::make(1440, 0, 1920, 1080), CGRect::make(1440, 0, 1920, 1080), false, 1.0, false}});
    // posts is read only after runFor(0), so the change may not reach the observer or NSScreen
    // until the loop runs.
    runFor(0);
    EXPECT_EQ(posts, 1);
    auto after = NSScreen::screens();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_NE(after[0], before[0]) << "a change makes new objects";
    EXPECT_FALSE(after[1]->deviceDescription().contains("NSScreenNumber"));
    EXPECT_EQ(NSScreen::mainScreen(), after[0]) << "without a key window, the primary screen";

    machine().setScreens(machine().screens());
    runFor(0);
    EXPECT_EQ(posts, 1) << "the same screens are no change";
    EXPECT_EQ(NSScreen::screens(), after);
    NSNotificationCenter::defaultCenter()->removeObserver(token.get());
}
