/*
 * Checks kz::aspectFill, which later replaces a view's image with the middle of the image at the
 * view's size. The striped images make a correct centred crop all green, so pixels sampled at the
 * corners and centre show whether any red edge was kept. Further cases check that a zero size or
 * no image leaves the view as it was, and that an image set in the meantime is not overwritten by
 * the old crop.
 */
#include "KZKit/NSImageView+KZ.h"

#include <gtest/gtest.h>

#include "CoreGraphics/CGContext.h"
#include "Testing/MachineTest.h"

using namespace mac;

namespace {

// An image of the size whose left (or top) and right (or bottom) quarters are red and its middle
// half green, so a centred crop shows only green.
NSImageRef striped(int width, int height) {
    auto ctx = CGContext::makeBitmap(width, height);
    // The stripes run along the longer side, the one a square view crops. For 200x100 the green
    // spans x 50 to 150, exactly the 100 pixels a centred crop keeps.
    bool wide = width > height;
    ctx->setFillColor(CGColor::sRGB(1, 0, 0, 1));
    ctx->fill(CGRect::make(0, 0, width, height));
    ctx->setFillColor(CGColor::sRGB(0, 1, 0, 1));
    ctx->fill(wide ? CGRect::make(width / 4.0, 0, width / 2.0, height) : CGRect::make(0, height / 4.0, width, height / 2.0));
    return NSImage::makeWithCGImage(ctx->makeImage(), {});
}

class NSImageViewKZTest : public mac::test::MachineTest {};

TEST_F(NSImageViewKZTest, TheFillKeepsTheMiddleOfTheImageAtTheViewsSize) {
    for (auto [w, h] : {std::pair{200, 100}, std::pair{100, 200}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        auto view = NSImageView::make(CGRect::make(0, 0, 100, 100));
        auto image = striped(w, h);
        view->setImage(image);
        kz::aspectFill(view);
        EXPECT_EQ(view->image(), image);  // the copy comes later, from another thread
        ASSERT_TRUE(runUntil([&] { return view->image() != image; }));
        auto filled = view->image()->CGImageForProposedRect(nullptr);
        ASSERT_TRUE(filled);
        EXPECT_EQ(view->image()->size(), (CGSize{100, 100}));
        // Three corners and the centre of the 100x100 result; red at any of them would mean the
        // crop was not centred.
        for (auto [x, y] : {std::pair{1, 1}, std::pair{98, 98}, std::pair{50, 50}, std::pair{1, 98}}) {
            RGBA8 p = filled->pixel(x, y);
            EXPECT_EQ(p.r, 0) << x << "," << y;
            EXPECT_EQ(p.g, 255) << x << "," << y;
        }
    }
}

TEST_F(NSImageViewKZTest, AZeroSideOrNoImageLeavesTheViewAlone) {
    struct Case {
        CGSize view;
        int iw, ih;
    };
    // A zero-width view and an image built with no size each leave the set image in place, even
    // after waiting a tenth of a second.
    for (const auto& c : std::vector<Case>{{{0, 100}, 100, 100}, {{100, 100}, 0, 0}}) {
        auto view = NSImageView::make(CGRect::make(0, 0, c.view.width, c.view.height));
        auto image = c.iw ? striped(c.iw, c.ih) : NSImage::make();
        view->setImage(image);
        kz::aspectFill(view);
        runFor(0.1);
        EXPECT_EQ(view->image(), image);
    }
    // A view with no image stays without one.
    auto empty = NSImageView::make(CGRect::make(0, 0, 100, 100));
    kz::aspectFill(empty);
    EXPECT_FALSE(empty->image());
}

TEST_F(NSImageViewKZTest, ANewerImageIsNotReplacedByTheCropOfTheOldOne) {
    auto view = NSImageView::make(CGRect::make(0, 0, 100, 100));
    auto old = striped(200, 100);
    // The weak pointer shows when the pending work, the last owner once old is reset, lets the old
    // image go.
    std::weak_ptr<NSImage> cropped = old;
    view->setImage(old);
    kz::aspectFill(view);
    old.reset();
    auto newer = striped(100, 100);
    view->setImage(newer);
    // The work holds the old image until its main-queue step has run.
    ASSERT_TRUE(runUntil([&] { return cropped.expired(); }));
    // By the time the old image is freed, its crop has been discarded, so the newer image remains.
    EXPECT_EQ(view->image(), newer);
}

}  // namespace
