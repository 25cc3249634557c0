/*
 * Checks the alert helpers on a simulated machine. The returning forms run modally and give the
 * chosen button's index. The closure forms either show a sheet on a window or run modally, and
 * answer later. Before each call, a scripted answer (button index and whether the suppression box
 * is ticked) is queued. The machine records every alert shown, so its texts, buttons, style, sheet
 * state and accessory view can be checked.
 */
#include "KZKit/NSAlert+KZ.h"

#include <gtest/gtest.h>

#include "Sim/Machine.h"
#include "Testing/AppKitTest.h"

using namespace mac;

namespace {

class NSAlertKZTest : public mac::test::AppKitTest {
protected:
    // Four buttons, so choosing index 3 goes past the third button.
    const std::vector<std::string> four{"One", "Two", "Three", "Four"};
};

TEST_F(NSAlertKZTest, TheReturningFormsGiveTheFirstThreeButtonsAndMinusOneForTheRest) {
    struct Case {
        int chosen;
        bool ticks;
        int index;
    };
    // Buttons 0 to 2 give their own index and the fourth gives -1; the tick is passed back
    // unchanged either way.
    const std::vector<Case> cases{{0, false, 0}, {1, true, 1}, {2, false, 2}, {3, true, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        machine().pushModalAnswer(c.chosen, c.ticks);
        EXPECT_EQ(kz::showAlert("Title", std::nullopt, nullptr, four), c.index);
        machine().pushModalAnswer(c.chosen, c.ticks);
        EXPECT_EQ(kz::showAlert("Title", "Message", nullptr, "Don't ask again", four), std::make_pair(c.index, c.ticks));
    }
    // Two alerts per case over four cases makes eight. Even entries come from the plain form, odd
    // ones from the form with a message and a suppression box.
    auto alerts = machine().shownAlerts();
    ASSERT_EQ(alerts.size(), 8u);
    EXPECT_EQ(alerts[0].messageText, "Title");
    EXPECT_EQ(alerts[0].informativeText, "");
    EXPECT_FALSE(alerts[0].suppressionTitle);
    EXPECT_EQ(alerts[1].informativeText, "Message");
    EXPECT_EQ(alerts[1].suppressionTitle, "Don't ask again");
    EXPECT_EQ(alerts[1].buttons, four);
    EXPECT_EQ(alerts[1].style, NSAlertStyleWarning);
}

TEST_F(NSAlertKZTest, TheClosureFormsAnswerAsASheetOrModallyAndStaySilentPastTheThirdButton) {
    auto window = makeWindow(CGRect::make(100, 100, 300, 200), NSWindowStyleMaskTitled);
    auto accessory = NSView::make(CGRect::make(0, 0, 100, 20));
    struct Case {
        bool onWindow;
        int chosen;
        std::vector<int> heard;
    };
    // Choosing the fourth button never calls either closure, on a sheet or modally.
    const std::vector<Case> cases{{true, 1, {1}}, {false, 2, {2}}, {true, 3, {}}, {false, 3, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.onWindow) + " " + std::to_string(c.chosen));
        std::vector<int> heard;
        std::vector<std::pair<int, bool>> heardWithBox;
        machine().pushModalAnswer(c.chosen);
        kz::showAlert(c.onWindow ? window : nullptr, "Title", std::nullopt, accessory, four, [&](int i) { heard.push_back(i); });
        machine().pushModalAnswer(c.chosen, true);
        kz::showAlert(c.onWindow ? window : nullptr, "Title", std::nullopt, accessory, "Box", four,
                      [&](int i, bool ticked) { heardWithBox.push_back({i, ticked}); });
        // A sheet answers only once the caller is back in the main loop.
        if (c.onWindow) {
            EXPECT_TRUE(heard.empty());
        }
        // Running the loop once delivers both the sheet answers and the modal closure calls.
        runFor(0);
        EXPECT_EQ(heard, c.heard);
        std::vector<std::pair<int, bool>> expected;
        // The second answer was queued with the box ticked, so every heard index pairs with true.
        for (int i : c.heard) expected.push_back({i, true});
        EXPECT_EQ(heardWithBox, expected);
        auto alerts = machine().shownAlerts();
        EXPECT_EQ(alerts.back().sheet, c.onWindow);
        EXPECT_TRUE(alerts.back().hasAccessoryView);
    }
}

}  // namespace
