/*
 * Checks that a text layer draws nothing without a font, then draws its string in its foreground
 * color from the top left, clipped at its bounds until a truncation mode cuts it. Render draws the
 * layer into a bitmap the size of its bounds and scans it for inked pixels. The test changes one
 * property at a time between renders, so each picture differs from the one before only by that
 * change.
 */
#include "QuartzCore/CATextLayer.h"

#include <gtest/gtest.h>

#include "AppKit/NSFont.h"
#include "AppKit/TextLayout.h"

using namespace mac;

namespace {

// The text layer rendered over its bounds (y up), and the inked columns and rows of it.
struct Picture {
    CGImageRef image;
    int firstColumn = -1, lastColumn = -1, firstRow = -1;
};

// Scans columns left to right and rows within each column, so firstColumn is the first inked x,
// lastColumn the last, and firstRow the smallest inked y. A pixel counts as ink only when its
// alpha exceeds 128. All three stay -1 when nothing is inked.
Picture Render(CATextLayer& layer) {
    auto ctx = CGContext::makeBitmap(static_cast<int>(layer.bounds().size.width), static_cast<int>(layer.bounds().size.height));
    layer.render(*ctx);
    // The image is taken from the context so that the scan and later pixel and PNG comparisons
    // read exactly what render drew.
    Picture p{ctx->takeImage()};
    for (int x = 0; x < p.image->width(); ++x)
        for (int y = 0; y < p.image->height(); ++y)
            if (p.image->pixel(x, y).a > 128) {
                if (p.firstColumn < 0) p.firstColumn = x;
                p.lastColumn = x;
                if (p.firstRow < 0 || y < p.firstRow) p.firstRow = y;
            }
    return p;
}

TEST(CATextLayer, DrawsItsTextFromTheTopLeftThroughItsFontCutByItsTruncation) {
    const std::string text = "Mississippi riverboats and their long winding names";
    auto font = NSFont::systemFontOfSize(13);
    // The unbounded size of the whole string in this font, used later to make the layer just wide
    // enough.
    CGSize whole = TextLayout::get({text, font})->size();
    auto layer = CATextLayer::make();
    layer->setFrame(CGRect::make(0, 0, 120, 40));
    layer->setString(text);
    layer->setFontSize(13);
    EXPECT_EQ(Render(*layer).firstColumn, -1);  // no font yet: nothing to draw with

    layer->setFont(font);
    layer->setForegroundColor(CGColor::sRGB(1, 0, 0));
    Picture clipped = Render(*layer);
    EXPECT_LE(clipped.firstColumn, 2);
    // A 120-wide layer has its last column at 117 or beyond, so ink runs to the right edge:
    // without truncation the text is cut by the bounds, not shortened.
    EXPECT_GE(clipped.lastColumn, 117);  // not truncated: clipped at the bounds
    EXPECT_LT(clipped.firstRow, 6);      // from the top
    // The first inked pixel must be red, so the layer's foreground color is used rather than a
    // default color.
    RGBA8 ink = clipped.image->pixel(clipped.firstColumn, clipped.firstRow);
    EXPECT_GT(ink.r, 0);
    EXPECT_EQ(ink.g, 0);

    layer->setTruncationMode(kCATruncationEnd);
    Picture cut = Render(*layer);
    // With end truncation the picture must differ from the clipped one, since truncated text is
    // drawn in place of the clipped string.
    EXPECT_LT(cut.lastColumn, 120);
    EXPECT_NE(cut.image->pngData(), clipped.image->pngData());
    // An unknown mode leaves the previous mode in place rather than clearing it.
    layer->setTruncationMode("sideways");  // refused
    EXPECT_EQ(layer->truncationMode(), kCATruncationEnd);

    // Wide enough, nothing is cut.
    layer->setFrame(CGRect::make(0, 0, std::ceil(whole.width) + 2, 40));
    // With two points to spare no mode may change the result, so middle truncation must render
    // byte for byte like none.
    layer->setTruncationMode(kCATruncationMiddle);
    Picture full = Render(*layer);
    layer->setTruncationMode(kCATruncationNone);
    EXPECT_EQ(Render(*layer).image->pngData(), full.image->pngData());
}

}  // namespace
