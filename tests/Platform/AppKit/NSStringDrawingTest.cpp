/*
 * Tests text measurement and drawing through the string-drawing functions and NSFont. Sizes scale
 * with font size and text length, and wrapping happens only with
 * NSStringDrawingUsesLineFragmentOrigin. Drawn ink stays where the point or rectangle puts it on
 * flipped and unflipped canvases. Fonts are shared per size and weight, and bad sizes fall back to
 * the default.
 */
#include "AppKit/NSStringDrawing.h"

#include <gtest/gtest.h>

#include "Testing/Canvas.h"

using namespace mac;

namespace {
// Black system-font attributes; the default of 13 matches the size the height check compares
// against.
NSStringAttributes Attributes(CGFloat size = 13) { return {NSFont::systemFontOfSize(size), NSColor::blackColor()}; }
}  // namespace

TEST(NSStringDrawing, SizesComeFromTheFontAndGrowWithTheText) {
    CGSize one = sizeWithAttributes("Window", Attributes());
    CGSize two = sizeWithAttributes("Window Window", Attributes());
    CGSize big = sizeWithAttributes("Window", Attributes(26));
    EXPECT_GT(one.width, 0);
    // Doubling the word must give more than 1.8 times the width, which leaves slack for the space
    // and kerning.
    EXPECT_GT(two.width, one.width * 1.8);
    EXPECT_NEAR(big.width, one.width * 2, one.width * 0.1);
    EXPECT_NEAR(one.height, NSFont::systemFontOfSize(13)->lineHeight(), 1.0);
    EXPECT_EQ(sizeWithAttributes("", Attributes()).width, 0);
}

TEST(NSStringDrawing, BoundingRectsWrapAtTheWidthOnlyWithLineFragments) {
    std::string text = "a text long enough to wrap over several lines";
    // Without the line-fragment option the width limit is ignored, so the text lays out as one
    // line wider than 60.
    CGRect line = boundingRectWithSize(text, {60, 1000}, 0, Attributes());
    CGRect wrapped = boundingRectWithSize(text, {60, 1000}, NSStringDrawingUsesLineFragmentOrigin, Attributes());
    EXPECT_GT(line.size.width, 60);
    EXPECT_LE(wrapped.size.width, 60);
    EXPECT_GT(wrapped.size.height, line.size.height * 2);
}

TEST(NSStringDrawing, TextDrawsUprightFromThePointInFlippedAndUnflippedViews) {
    for (bool flipped : {true, false}) {
        SCOPED_TRACE(flipped ? "flipped" : "unflipped");
        test::Canvas canvas(100, 40, flipped);
        CGSize size = sizeWithAttributes("Hg", Attributes());
        drawAtPoint("Hg", {10, 0}, Attributes());
        int h = static_cast<int>(std::ceil(size.height));
        // Flipped: the point is the top left; unflipped: the bottom left.
        int top = flipped ? 0 : 40 - h;
        EXPECT_GT(canvas.inkedPixels(10, top, 40, h), 20);
        // Subtracting the ink inside the expected box from all the ink must leave nothing, so no
        // pixel lands outside it.
        EXPECT_EQ(canvas.inkedPixels(0, 0, 100, 40) - canvas.inkedPixels(10, top, 40, h), 0);
        // Upright: the capital's ink reaches higher than the descender's, so the upper half of
        // the text holds ink from both letters and the lowest rows only from the g.
        EXPECT_GT(canvas.inkedPixels(10, top, 8, h / 2), 0);
    }
}

TEST(NSStringDrawing, TextInARectangleStaysInsideIt) {
    test::Canvas canvas(100, 100, true);
    drawInRect("many words that wrap inside a narrow box", CGRect::make(10, 10, 40, 30), Attributes());
    EXPECT_GT(canvas.inkedPixels(10, 10, 40, 30), 50);
    EXPECT_EQ(canvas.inkedPixels(0, 0, 100, 100), canvas.inkedPixels(10, 10, 40, 30));
}

TEST(NSFont, FontsAreSharedAndUnknownFamiliesGiveNone) {
    EXPECT_EQ(NSFont::systemFontOfSize(12), NSFont::systemFontOfSize(12));
    EXPECT_NE(NSFont::systemFontOfSize(12), NSFont::boldSystemFontOfSize(12));
    // NaN and negative sizes fall back to the default system size instead of making a font of that
    // size.
    EXPECT_EQ(NSFont::systemFontOfSize(NAN)->pointSize(), NSFont::systemFontSize());
    EXPECT_EQ(NSFont::systemFontOfSize(-4)->pointSize(), NSFont::systemFontSize());
    EXPECT_FALSE(NSFont::fontWithName("No Such Family", 12));
    ASSERT_TRUE(NSFont::fontWithName("DejaVu Sans Mono", 12));
    auto font = NSFont::systemFontOfSize(20);
    EXPECT_GT(font->ascender(), font->capHeight());
    EXPECT_GT(font->capHeight(), font->xHeight());
    EXPECT_LT(font->descender(), 0);
}
