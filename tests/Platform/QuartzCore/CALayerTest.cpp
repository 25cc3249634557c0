/*
 * Tests how CALayer renders and how its tree is edited, by drawing layers into bitmaps and reading
 * single pixels. Render sizes the bitmap to the layer's bounds and draws y up, so in a 20-high
 * image device row 17 lies near the bottom. Layer() builds a framed layer with an optional
 * background. CountingDelegate counts draw calls, which shows when delegate content is reused.
 */
#include "QuartzCore/CALayer.h"

#include <gtest/gtest.h>

#include "QuartzCore/CAShapeLayer.h"

using namespace mac;

namespace {
// Expected pixel values. kLayerClear is all zero, meaning nothing was drawn there.
const RGBA8 kLayerRed{255, 0, 0, 255};
const RGBA8 kLayerBlue{0, 0, 255, 255};
const RGBA8 kLayerClear{};

// Renders the layer into a bitmap of its bounds' size, y up as a window's root is.
CGImageRef Render(CALayer& layer) {
    // Bounds sizes are truncated to whole pixels for the bitmap.
    auto ctx = CGContext::makeBitmap(static_cast<int>(layer.bounds().size.width), static_cast<int>(layer.bounds().size.height));
    layer.render(*ctx);
    return ctx->takeImage();
}

std::shared_ptr<CALayer> Layer(CGRect frame, std::optional<CGColor> background = std::nullopt) {
    auto layer = CALayer::make();
    layer->setFrame(frame);
    layer->setBackgroundColor(background);
    return layer;
}

class CountingDelegate : public CALayerDelegate {
public:
    // Returning true makes the layer ask this delegate for its content, and draws counts each time
    // it does.
    bool drawsLayerContent(const CALayer&) const override { return true; }
    void drawLayer(CALayer&, const CGContextRef& ctx) override {
        ++draws;
        ctx->setFillColor(CGColor::sRGB(0, 0, 1));
        ctx->fill(CGRect::make(0, 0, 10, 10));  // the bottom left quarter of a y-up 20 × 20 layer
    }
    int draws = 0;
};
}  // namespace

// A child at (0, 0) in a y-up root lands in the bottom rows, such as device row 17. Flipping the
// root's geometry moves it to the top rows and marks the child's contents as flipped.
TEST(CALayer, SublayersArePlacedInTheSuperlayersSpaceWithYUpUnlessFlipped) {
    auto root = Layer(CGRect::make(0, 0, 20, 20));
    auto child = Layer(CGRect::make(0, 0, 10, 10), CGColor::sRGB(1, 0, 0));
    root->addSublayer(child);
    auto image = Render(*root);
    EXPECT_EQ(image->pixel(2, 17), kLayerRed);  // bottom left on the device
    EXPECT_EQ(image->pixel(2, 2), kLayerClear);

    root->setGeometryFlipped(true);
    image = Render(*root);
    EXPECT_EQ(image->pixel(2, 2), kLayerRed);
    EXPECT_EQ(image->pixel(2, 17), kLayerClear);
    EXPECT_TRUE(child->contentsAreFlipped());
}

// A bounds origin of x 10 makes the sublayer framed at x 10 appear at the root's x 0, near the
// bottom left.
TEST(CALayer, BoundsOriginShiftsTheSublayers) {
    auto root = Layer(CGRect::make(0, 0, 20, 20));
    root->setBounds(CGRect::make(10, 0, 20, 20));
    root->addSublayer(Layer(CGRect::make(10, 0, 5, 5), CGColor::sRGB(1, 0, 0)));
    EXPECT_EQ(Render(*root)->pixel(1, 18), kLayerRed);
}

// The 40×40 root with radius 15 leaves pixel (0, 0) outside its rounded background, but an
// unclipped child still fills that corner. masksToBounds clears the corner and keeps the centre.
TEST(CALayer, CornerRadiusRoundsTheBackgroundAndMasksToBoundsClipsSublayers) {
    auto root = Layer(CGRect::make(0, 0, 40, 40), CGColor::sRGB(0, 0, 1));
    root->setCornerRadius(15);
    auto child = Layer(CGRect::make(0, 0, 40, 40), CGColor::sRGB(1, 0, 0));
    root->addSublayer(child);
    EXPECT_EQ(Render(*root)->pixel(0, 0), kLayerRed) << "without masksToBounds sublayers are not clipped";
    root->setMasksToBounds(true);
    auto image = Render(*root);
    EXPECT_EQ(image->pixel(0, 0), kLayerClear);
    EXPECT_EQ(image->pixel(20, 20), kLayerRed);

    // Only the corners named by the mask are rounded (MinY is the bottom of a y-up layer).
    root->setMaskedCorners(kCALayerMaxXMaxYCorner);
    // With only MaxXMaxY rounded, the device's top right (39, 0) is cut. The top left (MinX MaxY)
    // and bottom right (MaxX MinY) stay square and red.
    image = Render(*root);
    EXPECT_EQ(image->pixel(0, 0), kLayerRed);
    EXPECT_EQ(image->pixel(39, 0), kLayerClear);
    EXPECT_EQ(image->pixel(39, 39), kLayerRed);
}

// A border 4 wide covers x 0 to 3 inside the bounds, above the blue sublayer, which shows from x 4
// on.
TEST(CALayer, BordersAreDrawnInsideTheBoundsAboveTheSublayers) {
    auto root = Layer(CGRect::make(0, 0, 30, 30), CGColor::white());
    root->setBorderWidth(4);
    root->setBorderColor(CGColor::sRGB(1, 0, 0));
    root->addSublayer(Layer(CGRect::make(0, 0, 30, 30), CGColor::sRGB(0, 0, 1)));
    auto image = Render(*root);
    EXPECT_EQ(image->pixel(1, 15), kLayerRed);
    EXPECT_EQ(image->pixel(3, 15), kLayerRed);
    EXPECT_EQ(image->pixel(5, 15), kLayerBlue);
}

// The mask path covers x 0 to 10, so x 5 shows red and x 15 is cleared.
TEST(CALayer, MasksCutByTheirShapeOrByTheirAlpha) {
    auto root = Layer(CGRect::make(0, 0, 20, 20), CGColor::sRGB(1, 0, 0));
    auto shape = CAShapeLayer::make();
    shape->setFrame(CGRect::make(0, 0, 20, 20));
    CGPath left;
    left.addRect(CGRect::make(0, 0, 10, 20));
    shape->setPath(left);
    root->setMask(shape);
    auto image = Render(*root);
    EXPECT_EQ(image->pixel(5, 10), kLayerRed);
    EXPECT_EQ(image->pixel(15, 10), kLayerClear);

    // A half-transparent fill is no simple clip: the mask's alpha scales the layer.
    shape->setFillColor(CGColor::sRGB(0, 0, 0, 0.5));
    image = Render(*root);
    // A fill with alpha 0.5 scales the layer's alpha to about 128.
    EXPECT_NEAR(image->pixel(5, 10).a, 128, 2);
    EXPECT_EQ(image->pixel(15, 10), kLayerClear);

    // Removing the mask restores the uncut layer.
    root->setMask(nullptr);
    EXPECT_EQ(Render(*root)->pixel(15, 10), kLayerRed);
}

// The delegate's square fills the y-up bottom-left quarter, that is device rows 10 to 19.
TEST(CALayer, DelegateContentIsKeptUntilItNeedsDisplay) {
    auto layer = Layer(CGRect::make(0, 0, 20, 20));
    auto delegate = std::make_shared<CountingDelegate>();
    layer->setDelegate(delegate);
    layer->setNeedsDisplay();
    auto image = Render(*layer);
    EXPECT_EQ(image->pixel(2, 17), kLayerBlue);
    EXPECT_EQ(image->pixel(2, 2), kLayerClear);
    // A render with no setNeedsDisplay reuses the content already drawn, so the count stays at 1.
    // Asking again draws once more.
    Render(*layer);
    EXPECT_EQ(delegate->draws, 1);
    layer->setNeedsDisplay();
    Render(*layer);
    EXPECT_EQ(delegate->draws, 2);

    // Flipped contents draw in a y-down space: the same square lands at the top.
    layer->setGeometryFlipped(true);
    EXPECT_EQ(Render(*layer)->pixel(2, 2), kLayerBlue);
}

// A root opacity of 0.5 halves the child's alpha to about 128. A hidden child draws nothing.
TEST(CALayer, OpacityAndHiddenApplyToTheWholeTree) {
    auto root = Layer(CGRect::make(0, 0, 10, 10));
    auto child = Layer(CGRect::make(0, 0, 10, 10), CGColor::sRGB(1, 0, 0));
    root->addSublayer(child);
    root->setOpacity(0.5f);
    EXPECT_NEAR(Render(*root)->pixel(5, 5).a, 128, 2);
    root->setOpacity(1);
    child->setHidden(true);
    EXPECT_EQ(Render(*root)->pixel(5, 5), kLayerClear);
}

// Changes to a sublayer and to that sublayer's mask each reach the root's handler. Setting the
// same colour again is not a change, so the total is 2.
TEST(CALayer, ChangesAnywhereInTheTreeReachTheRoot) {
    auto root = Layer(CGRect::make(0, 0, 10, 10));
    auto child = Layer(CGRect::make(0, 0, 5, 5));
    auto mask = CAShapeLayer::make();
    root->addSublayer(child);
    child->setMask(mask);
    int changes = 0;
    root->setChangeHandler([&] { ++changes; });
    child->setBackgroundColor(CGColor::white());
    mask->setPath(CGPath());
    child->setBackgroundColor(CGColor::white());  // no change, no news
    EXPECT_EQ(changes, 2);
}

// insertSublayerBelow moves c in front of b without duplicating it. Adding c to b takes it out of
// a. Adding a under its own descendant c is refused, so a stays without a superlayer.
TEST(CALayer, TreeEditsKeepOneParentAndRefuseCyclesAndBadGeometry) {
    auto a = Layer(CGRect::make(0, 0, 10, 10)), b = Layer(CGRect::make(0, 0, 10, 10)), c = Layer(CGRect::make(0, 0, 10, 10));
    a->addSublayer(b);
    a->addSublayer(c);
    a->insertSublayerBelow(c, b);
    ASSERT_EQ(a->sublayers().size(), 2u);
    EXPECT_EQ(a->sublayers()[0], c);
    b->addSublayer(c);
    EXPECT_EQ(a->sublayers().size(), 1u);
    EXPECT_EQ(c->superlayer(), b);
    c->addSublayer(a);  // a is above c: refused
    EXPECT_FALSE(a->superlayer());

    // A NaN frame and an infinite position are ignored, so the frame stays 10×10 at the origin.
    c->setFrame(CGRect::make(NAN, 0, 4, 4));
    c->setPosition({INFINITY, 0});
    EXPECT_EQ(c->frame(), CGRect::make(0, 0, 10, 10));
}
