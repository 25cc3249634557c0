/*
 * Tests the bitmap drawing context: its y-up user space, image drawing in plain and flipped
 * spaces, bilinear scaling, linear gradients with and without extension, saved graphics state, and
 * handing its pixels over. Pixels are read back in device coordinates, whose rows count from the
 * top.
 */
#include "CoreGraphics/CGContext.h"

#include <gtest/gtest.h>

using namespace mac;

namespace {
const RGBA8 kContextRed{255, 0, 0, 255};
const RGBA8 kClear{0, 0, 0, 0};

RGBA8 At(CGContext& ctx, int x, int y) { return ctx.makeImage()->pixel(x, y); }
}  // namespace

TEST(CGContext, BitmapUserSpaceStartsAtTheBottomLeftWithYUp) {
    auto ctx = CGContext::makeBitmap(20, 20);
    EXPECT_TRUE(ctx->userSpaceIsYUp());
    ctx->setFillColor(CGColor::sRGB(1, 0, 0));
    // User y runs upward, so the 10 × 10 fill covers the lower-left quarter. In the 20-row bitmap
    // that is device rows 10 to 19 of the left half.
    ctx->fill(CGRect::make(0, 0, 10, 10));
    EXPECT_EQ(At(*ctx, 5, 15), kContextRed);   // device rows count from the top
    EXPECT_EQ(At(*ctx, 5, 5), kClear);
    EXPECT_EQ(At(*ctx, 15, 15), kClear);
}

TEST(CGContext, ImagesDrawAsCoreGraphicsDoesAndUprightOnRequest) {
    // A 1 × 2 image: red on the first (top) row, blue below.
    auto bitmap = sim::Bitmap::make(1, 2);
    bitmap->row(0)[0] = sim::OpaquePixel(255, 0, 0);
    bitmap->row(1)[0] = sim::OpaquePixel(0, 0, 255);
    auto image = CGImage::make(bitmap);
    const RGBA8 blue{0, 0, 255, 255};

    auto ctx = CGContext::makeBitmap(10, 20);
    ctx->setInterpolationQuality(CGInterpolationQuality::none);
    // With no interpolation, each row of the 1 × 2 image becomes a block of 10 rows. Upright means
    // the first row lands on top (device row 2) and the second below (row 18).
    ctx->draw(*image, CGRect::make(0, 0, 10, 20));  // y up: upright
    EXPECT_EQ(At(*ctx, 5, 2), kContextRed);
    EXPECT_EQ(At(*ctx, 5, 18), blue);

    auto flipped = CGContext::makeBitmap(10, 20);
    // Raising the origin by the height and negating y puts user y 0 at the top. A plain draw then
    // shows the image upside down, and drawUpright turns it back.
    flipped->translateBy(0, 20);
    flipped->scaleBy(1, -1);  // now y down, like a flipped view
    flipped->setInterpolationQuality(CGInterpolationQuality::none);
    flipped->draw(*image, CGRect::make(0, 0, 10, 20));
    EXPECT_EQ(At(*flipped, 5, 2), blue) << "Core Graphics draws upside down in a flipped space";
    flipped->drawUpright(*image, CGRect::make(0, 0, 10, 20));
    EXPECT_EQ(At(*flipped, 5, 2), kContextRed);
}

TEST(CGContext, ScaledImagesSampleBilinearly) {
    auto bitmap = sim::Bitmap::make(2, 1);
    bitmap->row(0)[0] = sim::OpaquePixel(0, 0, 0);
    bitmap->row(0)[1] = sim::OpaquePixel(255, 255, 255);
    auto ctx = CGContext::makeBitmap(8, 1);
    // With the default quality, pixel 4 of 8 falls between the two source pixels and blends black
    // with white. The two ends stay exact.
    ctx->draw(*CGImage::make(bitmap), CGRect::make(0, 0, 8, 1));
    RGBA8 left = At(*ctx, 0, 0), middle = At(*ctx, 4, 0), right = At(*ctx, 7, 0);
    EXPECT_EQ(left.r, 0);
    EXPECT_EQ(right.r, 255);
    EXPECT_GT(middle.r, 60);
    EXPECT_LT(middle.r, 200);
}

TEST(CGContext, GradientsFillTheirBandAndExtendOnlyWhenAsked) {
    auto gradient = CGGradient::make({CGColor::sRGB(1, 0, 0), CGColor::sRGB(0, 0, 1)});
    auto ctx = CGContext::makeBitmap(30, 1);
    ctx->drawLinearGradient(gradient, {10, 0}, {20, 0}, 0);
    EXPECT_EQ(At(*ctx, 5, 0), kClear);
    EXPECT_GT(At(*ctx, 11, 0).r, 200);
    EXPECT_GT(At(*ctx, 19, 0).b, 200);
    EXPECT_EQ(At(*ctx, 25, 0), kClear);

    ctx->drawLinearGradient(gradient, {10, 0}, {20, 0}, kCGGradientDrawsBeforeStartLocation | kCGGradientDrawsAfterEndLocation);
    EXPECT_EQ(At(*ctx, 2, 0), kContextRed);
    EXPECT_EQ(At(*ctx, 28, 0), (RGBA8{0, 0, 255, 255}));
}

TEST(CGContext, StateIsSavedWithColoursAlphaAndClip) {
    auto ctx = CGContext::makeBitmap(10, 10);
    ctx->setFillColor(CGColor::sRGB(1, 0, 0));
    ctx->saveGState();
    ctx->setFillColor(CGColor::sRGB(0, 1, 0));
    ctx->setAlpha(0.5);
    ctx->clip(CGRect::make(0, 0, 5, 10));
    // Restoring brings back red at full alpha with no clip, so the fill reaches x 8. The second
    // restore has no saved state left to pop.
    ctx->restoreGState();
    ctx->restoreGState();  // unbalanced: ignored
    ctx->fill(CGRect::make(0, 0, 10, 10));
    EXPECT_EQ(At(*ctx, 8, 5), kContextRed);
}

TEST(CGContext, TakingTheImageHandsOverThePixels) {
    auto ctx = CGContext::makeBitmap(4, 4);
    ctx->setFillColor(CGColor::white());
    ctx->fill(CGRect::make(0, 0, 4, 4));
    auto image = ctx->takeImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixel(3, 3), (RGBA8{255, 255, 255, 255}));
    EXPECT_FALSE(ctx->takeImage());
    EXPECT_FALSE(CGContext::makeBitmap(0, 10));
    EXPECT_FALSE(CGContext::makeBitmap(-3, 10));
}
