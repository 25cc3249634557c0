/*
 * Runs a parsed timeline of pointer events against a real window to check that dragging its
 * background moves it. The window is committed first so that serverPoint can turn a content-view
 * point into an absolute point. The event positions are then written into the scenario JSON as
 * offsets from that point. Each event's description is recorded, and the window's frame is
 * compared after the timeline has run.
 */
#include <gtest/gtest.h>

#include "AppKit/NSWindow.h"
#include "Scenario/Scenario.h"
#include "Testing/AppKitTest.h"

namespace mac::sim {
namespace {

class ScenarioPointerTest : public test::AppKitTest {};

// The button's own events of a timeline: pressed on a window's background, dragged, let go.
TEST_F(ScenarioPointerTest, ATimelineDragsAWindowByItsBackground) {
    auto window = makeWindow(CGRect::make(100, 500, 300, 200), NSWindowStyleMaskTitled);
    window->setMovableByWindowBackground(true);
    commit();
    // (30, 30) inside the content view lies on the background, because the window has no subviews
    // there to take the press.
    CGPoint down = serverPoint(*window->contentView(), {30, 30});
    // Builds a JSON pair for the point offset by (dx, dy) from the press, so every event lands
    // relative to where the drag began.
    auto at = [&](double dx, double dy) { return "[" + std::to_string(down.x + dx) + ", " + std::to_string(down.y + dy) + "]"; };
    auto scenario = Scenario::parse(R"({"timeline": [
        {"at": 1, "type": "mouseDown", "position": )" + at(0, 0) + R"(},
        {"at": 2, "type": "mouseDrag", "position": )" + at(40, 25) + R"(},
        {"at": 3, "type": "mouseUp", "position": )" + at(40, 25) + R"(},
        {"at": 4, "type": "moveMouse", "position": )" + at(90, 25) + R"(}]})");
    ASSERT_TRUE(scenario) << scenario.error();
    std::vector<std::string> heard;
    // Only the first ten characters of each description are kept, so the check pins the event kind
    // and not the coordinates; "mouse up a" shows that the text goes on.
    scenario->scheduleTimeline([&](const ScenarioEvent& e) { heard.push_back(e.description().substr(0, 10)); });
    runFor(4);
    EXPECT_EQ(heard, (std::vector<std::string>{"mouse down", "drag mouse", "mouse up a", "move mouse"}));
    // The drag between press and release was (40, 25) in server points, and the frame moved from
    // (100, 500) to (140, 475), so the y sign flips between the two spaces. The moveMouse after
    // mouseUp must not move the window any further.
    EXPECT_EQ(window->frame().origin, (CGPoint{140, 475}));
}

}  // namespace
}  // namespace mac::sim
