/*
 * Checks how NSColor resolves. A dynamic colour picks a fixed colour for each appearance: from a
 * temporary drawing appearance, from an appearance set on the application (which outweighs the
 * machine's dark mode), or from that dark-mode setting. Setting a colour fills the current canvas
 * context, and fixed colours clamp their components and compare by value.
 */
#include "AppKit/NSColor.h"

#include <gtest/gtest.h>

#include "AppKit/NSApplication.h"
#include "Testing/Canvas.h"
#include "Testing/MachineTest.h"

using namespace mac;

class NSColorTest : public test::MachineTest {};

TEST_F(NSColorTest, DynamicColoursResolveAgainstTheDrawingAppearance) {
    // Returns white under a dark appearance and black otherwise, so redComponent reads 1 or 0 and
    // shows which appearance won.
    auto color = NSColor::colorWithName(std::nullopt, [](const std::shared_ptr<NSAppearance>& appearance) {
        return appearance->isDark() ? NSColor::whiteColor() : NSColor::blackColor();
    });
    EXPECT_TRUE(color->isDynamic());
    EXPECT_EQ(color->redComponent(), 0);  // the application follows the light system setting
    NSAppearance::named(NSAppearanceNameDarkAqua)->performAsCurrentDrawingAppearance([&] { EXPECT_EQ(color->redComponent(), 1); });
    machine().setDarkMode(true);
    EXPECT_EQ(color->cgColor(), CGColor::white());
    // An appearance set on the application outweighs the machine's dark mode, so the colour turns
    // black again.
    NSApplication::shared()->setAppearance(NSAppearance::named(NSAppearanceNameAqua));
    EXPECT_EQ(color->cgColor(), CGColor::black());

    // A dynamic colour with another opacity stays dynamic.
    auto faded = color->colorWithAlphaComponent(0.5);
    EXPECT_TRUE(faded->isDynamic());
    NSAppearance::named(NSAppearanceNameDarkAqua)->performAsCurrentDrawingAppearance([&] {
        // The faded copy still chooses per appearance and applies alpha 0.5 to the resolved white.
        EXPECT_EQ(faded->cgColor(), CGColor::sRGB(1, 1, 1, 0.5));
    });
}

TEST_F(NSColorTest, SetFillsTheCurrentContextWithTheResolvedColour) {
    test::Canvas canvas(4, 4, false);
    NSColor::systemBlueColor()->set();
    canvas.cg().fill(CGRect::make(0, 0, 4, 4));
    EXPECT_EQ(canvas.pixel(1, 1), (RGBA8{0, 122, 255, 255}));
    NSAppearance::named(NSAppearanceNameDarkAqua)->performAsCurrentDrawingAppearance([&] {
        NSColor::systemBlueColor()->setFill();
        canvas.cg().fill(CGRect::make(0, 0, 4, 4));
    });
    // Read after the block, the pixel keeps the dark variant that was resolved when the fill was
    // drawn.
    EXPECT_EQ(canvas.pixel(1, 1), (RGBA8{10, 132, 255, 255}));
}

TEST(NSColor, FixedColoursClampAndCompareByComponents) {
    // 2 clamps to 1, -1 to 0 and NaN to 0, while alpha 0.5 is kept.
    auto a = NSColor::colorWithRed(2, -1, NAN, 0.5);
    EXPECT_EQ(a->redComponent(), 1);
    EXPECT_EQ(a->greenComponent(), 0);
    EXPECT_EQ(a->blueComponent(), 0);
    EXPECT_TRUE(a->isEqual(NSColor::colorWithRed(1, 0, 0, 0.5).get()));
    EXPECT_FALSE(a->isEqual(NSColor::colorWithRed(1, 0, 0, 1).get()));
    EXPECT_EQ(NSColor::colorWithWhite(0.5, 1)->cgColor(), CGColor::sRGB(0.5, 0.5, 0.5, 1));
    // Compared as pointers, so whiteColor hands back one shared object.
    EXPECT_EQ(NSColor::whiteColor(), NSColor::whiteColor());
}
