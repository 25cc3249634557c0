#include "KZKit/NSView+KZHelpers.h"

#include <gtest/gtest.h>

#include "KZFlipView.h"
#include "KZKit/KZColor.h"
#include "KZKit/NSView+KZSmoothCorner.h"
#include "Testing/AppKitTest.h"

namespace kz {
using mac::CGRect;

class NSViewKZHelpersTest : public mac::test::AppKitTest {};

TEST_F(NSViewKZHelpersTest, ClearingTheBackgroundTurnsTheLayerAndItsStylingOff) {
    auto view = mac::NSView::make(CGRect::make(0, 0, 50, 50));
    EXPECT_FALSE(bgColor(view)) << "never had a layer";
    setBgColor(view, RedColor());
    EXPECT_EQ(bgColor(view)->cgColor(), mac::CGColor::sRGB(1, 0, 0));
    setBorder(view, BlueColor(), 2, 8);
    setSmoothCorner(view, 10);
    view->layoutSubtreeIfNeeded();
    ASSERT_TRUE(view->layer()->mask());
    setBgColor(view, nullptr);
    EXPECT_FALSE(view->layer());
    EXPECT_FALSE(bgColor(view));
    EXPECT_EQ(view->renderingLayer()->borderWidth(), 0);
    EXPECT_EQ(view->renderingLayer()->cornerRadius(), 0);
    EXPECT_FALSE(view->renderingLayer()->mask());
}

TEST_F(NSViewKZHelpersTest, CornerRadiusClipsWithTheMaskedCornersFirst) {
    auto view = mac::NSView::make(CGRect::make(0, 0, 50, 50));
    setCornerRadius(view, 6, mac::kCALayerMinXMinYCorner);
    EXPECT_TRUE(view->clipsToBounds());
    EXPECT_TRUE(view->layer()->masksToBounds());
    EXPECT_EQ(view->layer()->maskedCorners(), unsigned(mac::kCALayerMinXMinYCorner));
    EXPECT_EQ(view->layer()->cornerRadius(), 6);
    auto tinted = viewWithColor<KZFlipView>(GreenColor());
    EXPECT_TRUE(tinted->isFlipped());
    EXPECT_EQ(*tinted->layer()->backgroundColor(), mac::CGColor::sRGB(0, 1, 0));
}

TEST_F(NSViewKZHelpersTest, SubviewsGoInBulkAndByClass) {
    auto view = mac::NSView::make();
    std::shared_ptr<mac::NSView> flip = KZFlipView::make(), plain = mac::NSView::make();
    addSubviews(view, {flip, plain, KZFlipView::make()});
    removeSubviews(view, nullptr);
    EXPECT_EQ(view->subviews().size(), 3u);
    removeSubviews(view, &KZFlipView::classObject());
    ASSERT_EQ(view->subviews().size(), 1u);
    EXPECT_EQ(view->subviews()[0], plain);
    addSubviews(view, {flip});
    removeSubviews(view, &mac::NSView::classObject());
    EXPECT_TRUE(view->subviews().empty());
    addSubviews(view, {flip, plain});
    removeAllSubviews(view);
    EXPECT_TRUE(view->subviews().empty());
}

TEST_F(NSViewKZHelpersTest, TrackingAreasKeepTheRectTheyWereMadeWith) {
    auto view = mac::NSView::make(CGRect::make(0, 0, 40, 30));
    auto own = addMouseTracking(view);
    EXPECT_EQ(own->rect(), CGRect::make(0, 0, 40, 30));
    EXPECT_EQ(own->options(), 0x81u);
    EXPECT_EQ(own->owner(), view);
    view->setFrameSize({80, 80});
    EXPECT_EQ(own->rect(), CGRect::make(0, 0, 40, 30));
    auto other = mac::NSView::make();
    addMouseTrackingArea(view, CGRect::make(1, 2, 3, 4), other);
    EXPECT_EQ(view->trackingAreas().size(), 2u);
    removeAllTrackingAreas(view);
    EXPECT_TRUE(view->trackingAreas().empty());
}

TEST_F(NSViewKZHelpersTest, WindowShortcutsAreNoneOutsideAWindowAndThumbnailsShowTheView) {
    auto view = mac::NSView::make(CGRect::make(0, 0, 20, 10));
    EXPECT_FALSE(vc(view));
    EXPECT_FALSE(wc(view));
    EXPECT_FALSE(screen(view));
    setBgColor(view, BlueColor());
    auto thumb = thumbImage(view);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->size(), (mac::CGSize{20, 10}));
    auto rep = std::dynamic_pointer_cast<mac::NSBitmapImageRep>(thumb->representations().at(0));
    EXPECT_EQ(rep->colorAt(10, 5), (mac::RGBA8{0, 0, 255, 255}));

    auto window = makeWindow(CGRect::make(0, 0, 100, 100));
    auto controller = mac::NSWindowController::make(window);
    window->contentView()->addSubview(view);
    EXPECT_EQ(wc(view), controller);
    EXPECT_EQ(screen(view), mac::NSScreen::screens().at(0));
}

TEST_F(NSViewKZHelpersTest, AReplacedGestureClosureIsNoLongerCalled) {
    auto window = makeWindow(CGRect::make(0, 0, 100, 100));
    auto view = mac::NSView::make(CGRect::make(0, 0, 100, 100));
    window->contentView()->addSubview(view);
    int first = 0, second = 0;
    addClickGesture(view, [&](const ViewRef& v, const auto& recognizer) {
        EXPECT_EQ(v, view);
        EXPECT_TRUE(recognizer);
        ++first;
    });
    addClickGesture(view, [&](const ViewRef&, const auto&) { ++second; });
    commit();
    click(*view, {10, 10});
    EXPECT_EQ(view->gestureRecognizers().size(), 2u);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 2) << "both recognisers call the newer closure";
}

TEST_F(NSViewKZHelpersTest, PansReportBeganChangedAndEndedWithTheirTranslation) {
    auto window = makeWindow(CGRect::make(0, 0, 100, 100));
    auto view = mac::NSView::make(CGRect::make(0, 0, 100, 100));
    window->contentView()->addSubview(view);
    std::vector<mac::NSGestureRecognizerState> states;
    mac::CGPoint moved;
    addPanGesture(view, [&](const ViewRef& v, const auto& recognizer) {
        states.push_back(recognizer->state());
        moved = recognizer->translationInView(v.get());
    });
    commit();
    machine().mouseDown(serverPoint(*view, {10, 10}));
    machine().mouseDragged(serverPoint(*view, {30, 10}));
    machine().mouseDragged(serverPoint(*view, {40, 25}));
    machine().mouseUp(serverPoint(*view, {40, 25}));
    commit();
    using S = mac::NSGestureRecognizerState;
    EXPECT_EQ(states, (std::vector<S>{S::began, S::changed, S::ended}));
    EXPECT_EQ(moved, (mac::CGPoint{30, 15}));
}

TEST_F(NSViewKZHelpersTest, PressesFireAfterTheirDuration) {
    auto window = makeWindow(CGRect::make(0, 0, 100, 100));
    auto view = mac::NSView::make(CGRect::make(0, 0, 100, 100));
    window->contentView()->addSubview(view);
    std::vector<mac::NSGestureRecognizerState> states;
    addPressGesture(view, [&](const ViewRef&, const auto& recognizer) { states.push_back(recognizer->state()); });
    commit();
    machine().mouseDown(serverPoint(*view, {10, 10}));
    runFor(0.4);
    EXPECT_TRUE(states.empty());
    runFor(0.2);
    machine().mouseUp(serverPoint(*view, {10, 10}));
    commit();
    EXPECT_EQ(states, (std::vector<mac::NSGestureRecognizerState>{mac::NSGestureRecognizerState::began, mac::NSGestureRecognizerState::ended}));
}

}  // namespace kz
