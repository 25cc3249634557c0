/*
 * Tests how NSImageView shows its image in a window. An image already at its shown size becomes
 * the layer's contents as the same CGImage. Other images are drawn once at the shown size, follow
 * the alignment, fade when the view is disabled and vanish when the image is cleared. The
 * fixture's show builds a window with a clear background, a flipped or plain parent and a 200 ×
 * 100 image view scaled proportionally, so pixels the image leaves uncovered read transparent.
 */
#include "AppKit/NSImageView.h"

#include <gtest/gtest.h>

#include "Testing/AppKitTest.h"

using namespace mac;

namespace {
// Reports itself flipped, so the first test can check that the image view's placement does not
// depend on its parent's flip.
class FlippedBox : public NSView {
    MAC_OBJECT(FlippedBox)
public:
    static std::shared_ptr<FlippedBox> make(const CGRect& frame) { return makeView<FlippedBox>(frame); }
    bool isFlipped() const override { return true; }

protected:
    FlippedBox() = default;
};
MAC_OBJECT_IMPL(FlippedBox, NSView)

const RGBA8 kShownRed{255, 0, 0, 255};
const RGBA8 kShownBlue{0, 0, 255, 255};

// w × h pixels: red, with a blue top row.
CGImageRef RedWithBlueTop(int w, int h) {
    auto bitmap = sim::Bitmap::make(w, h);
    // Row 0 is blue and every other row red, and the tests find row 0 shown at the top.
    for (int y = 0; y < h; ++y) std::fill_n(bitmap->row(y), w, y == 0 ? sim::OpaquePixel(0, 0, 255) : sim::OpaquePixel(255, 0, 0));
    return CGImage::make(bitmap);
}
}  // namespace

class NSImageViewTest : public test::AppKitTest {
protected:
    // A 200 × 100 image view in a window, under a flipped view or a plain one.
    std::shared_ptr<NSImageView> show(bool flippedParent, NSImageAlignment alignment) {
        window_ = makeWindow(CGRect::make(100, 100, 220, 120));
        // A clear background lets any pixel the image does not cover read alpha 0.
        window_->setBackgroundColor(NSColor::clearColor());
        std::shared_ptr<NSView> parent = flippedParent ? std::static_pointer_cast<NSView>(FlippedBox::make(CGRect::make(0, 0, 220, 120)))
                                                       : NSView::make(CGRect::make(0, 0, 220, 120));
        window_->contentView()->addSubview(parent);
        auto view = NSImageView::make(CGRect::make(10, 10, 200, 100));
        // Proportional scaling fits a square image to the 100-point height, leaving 100 of the 200
        // points of width empty.
        view->setImageScaling(NSImageScaling::proportionallyUpOrDown);
        view->setImageAlignment(alignment);
        parent->addSubview(view);
        return view;
    }
    std::shared_ptr<NSWindow> window_;
};

TEST_F(NSImageViewTest, APictureAtItsShownSizeBecomesTheLayersContentsAsItIs) {
    for (bool flipped : {false, true}) {
        SCOPED_TRACE(flipped);
        auto view = show(flipped, NSImageAlignment::topLeft);
        auto pixels = RedWithBlueTop(100, 100);
        view->setImage(NSImage::makeWithCGImage(pixels, {100, 100}));
        commit();
        // No copy and no drawing: the very pixels are shown.
        const auto& layers = view->renderingLayer()->sublayers();
        ASSERT_FALSE(layers.empty());
        EXPECT_EQ(layers.front()->contents(), pixels);
        // Top left in the window (y up): x 10 to 110, y 110 down to 10; the blue row on top.
        EXPECT_EQ(pixel(*window_, {15, 109.5}), kShownBlue);
        EXPECT_EQ(pixel(*window_, {15, 60}), kShownRed);
        EXPECT_EQ(pixel(*window_, {150, 60}).a, 0) << "nothing right of the image";
    }
}

TEST_F(NSImageViewTest, OtherPicturesAreShownAtTheirDrawnSizeAndFollowTheView) {
    auto view = show(false, NSImageAlignment::center);
    auto large = RedWithBlueTop(400, 400);
    // 400 × 400 pixels scale down to 100 × 100 points in the 200 × 100 view.
    view->setImage(NSImage::makeWithCGImage(large, {400, 400}));
    commit();
    auto shown = view->renderingLayer()->sublayers().front()->contents();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->width(), 100) << "drawn once at the size it shows";
    // Centred, the 100-point image spans view x 50 to 150, which is window x 60 to 160 after the
    // view's offset of 10, so x 110 is inside and x 30 is outside.
    EXPECT_EQ(pixel(*window_, {110, 60}), kShownRed);
    EXPECT_EQ(pixel(*window_, {30, 60}).a, 0) << "centred: nothing at the left";
    view->setEnabled(false);
    commit();
    EXPECT_NEAR(pixel(*window_, {110, 60}).a, 128, 2) << "a disabled view shows it at half strength";
    view->setImage(nullptr);
    commit();
    // With the image cleared, nothing is drawn at that point.
    EXPECT_EQ(pixel(*window_, {110, 60}).a, 0);
}
