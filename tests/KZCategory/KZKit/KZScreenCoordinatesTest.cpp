/*
 * Tests conversion of a top-left screen point to bottom-left coordinates. y becomes H - y, where H
 * is the height of the first screen whose frame starts exactly at (0, 0). If there is none, H is 0
 * and y is simply negated. The examples are 900 - 50 = 850, 900 - (-200) = 1100, and -50 when the
 * only screen starts at y = 0.5.
 */
#include "KZKit/KZScreenCoordinates.h"

#include <gtest/gtest.h>

#include "Testing/MachineTest.h"

using kz::ConvertToBottomLeftCoordinateSystem;
using mac::CGPoint;
using mac::CGRect;

class KZScreenCoordinatesTest : public mac::test::MachineTest {
protected:
    // Builds a screen whose visible frame equals its frame.
    static mac::sim::Screen screen(std::uint32_t id, CGRect frame) { return {id, frame, frame, id == 1, 2.0}; }
};

TEST_F(KZScreenCoordinatesTest, YIsMeasuredFromTheBottomOfTheScreenAtTheOrigin) {
    struct Case {
        const char* name;
        std::vector<mac::sim::Screen> screens;
        CGPoint point, converted;
    };
    const std::vector<Case> cases{
        {"one screen 900 high", {screen(1, CGRect::make(0, 0, 1440, 900))}, {100, 50}, {100, 850}},
        {"a point on a screen above", {screen(1, CGRect::make(0, 0, 1440, 900))}, {10, -200}, {10, 1100}},
        {"the screen at the origin, not the first",
         {screen(2, CGRect::make(1440, 0, 1920, 1080)), screen(1, CGRect::make(0, 0, 1440, 900))},
         {100, 50},
         {100, 850}},
        {"the first of two at the origin",
         {screen(1, CGRect::make(0, 0, 1440, 900)), screen(2, CGRect::make(0, 0, 1920, 1080))},
         {0, 0},
         {0, 900}},
        {"none exactly at the origin", {screen(1, CGRect::make(0, 0.5, 1440, 900))}, {100, 50}, {100, -50}},
        {"no screens", {}, {7, 8}, {7, -8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        machine().setScreens(c.screens);
        // Lets the run loop take in the new screen set before converting.
        runFor(0);
        CGPoint converted = ConvertToBottomLeftCoordinateSystem(c.point);
        EXPECT_EQ(converted.x, c.converted.x);
        EXPECT_EQ(converted.y, c.converted.y);
    }
}
