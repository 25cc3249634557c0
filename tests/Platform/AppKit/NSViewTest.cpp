/*
 * Tests NSView coordinate conversion, hit testing, method-table dispatch and swizzling, layer
 * mirroring, cached drawing, frame validation, autoresizing, appearance propagation and bounds
 * notifications. The helper subclasses change one behaviour apiece: flipped geometry, a counted
 * fill in drawRect, a class-level hitTest: entry, and a count of appearance changes. Tests build
 * small view trees, act on them, then check frames, pointers, layers or pixels, calling commit()
 * first where rendering matters.
 */
#include "AppKit/NSView.h"

#include <gtest/gtest.h>

#include "AppKit/NSGraphicsContext.h"
#include "AppKit/NSWindow.h"
#include "Foundation/NSNotificationCenter.h"
#include "Testing/AppKitTest.h"

using namespace mac;

namespace {
// Flipped, so its origin is the top left and y grows downward; the conversion cases below depend
// on that.
class FlippedView : public NSView {
    MAC_OBJECT(FlippedView)
public:
    static std::shared_ptr<FlippedView> make(const CGRect& frame) { return makeView<FlippedView>(frame); }
    bool isFlipped() const override { return true; }

protected:
    FlippedView() = default;
};
MAC_OBJECT_IMPL(FlippedView, NSView)

// Fills its bounds with one colour and counts its draws.
class PaintView : public NSView {
    MAC_OBJECT(PaintView)
public:
    static std::shared_ptr<PaintView> make(const CGRect& frame) { return makeView<PaintView>(frame); }
    void drawRect(const CGRect&) override {
        // The draw count lets tests tell a reused backing store from a real redraw.
        ++draws;
        auto ctx = NSGraphicsContext::currentContext();
        ctx->cgContext().setFillColor(CGColor::sRGB(0, 0, 1));
        ctx->cgContext().fill(bounds());
    }
    int draws = 0;

protected:
    PaintView() = default;
};
MAC_OBJECT_IMPL(PaintView, NSView)

// Takes the point itself wherever it lands inside: a class-level "hitTest:" in its method table.
class GreedyView : public NSView {
    MAC_OBJECT(GreedyView)
public:
    static std::shared_ptr<GreedyView> make(const CGRect& frame) { return makeView<GreedyView>(frame); }

protected:
    GreedyView() = default;
};
MAC_OBJECT_IMPL(GreedyView, NSView, [](ObjCClass& c) {
    c.addMethod("hitTest:", [](NSObject& self, const Value& point) {
        auto& view = static_cast<GreedyView&>(self);
        // It checks the point against its frame rather than its bounds and returns itself, never a
        // subview, so the full-size subview added later is never hit; an empty Value means a miss.
        bool inside = view.frame().contains(NSPointFromValue(point));
        return inside ? Value(view.self<NSObject>()) : Value();
    });
})

class AppearanceView : public NSView {
    MAC_OBJECT(AppearanceView)
public:
    static std::shared_ptr<AppearanceView> make() { return makeView<AppearanceView>(CGRect::make(0, 0, 10, 10)); }
    void viewDidChangeEffectiveAppearance() override {
        NSView::viewDidChangeEffectiveAppearance();
        ++changes;
    }
    int changes = 0;

protected:
    AppearanceView() = default;
};
MAC_OBJECT_IMPL(AppearanceView, NSView)
}  // namespace

class NSViewTest : public test::AppKitTest {};

TEST_F(NSViewTest, PointsConvertThroughFlippedAndUnflippedSpacesAndBoundsOrigins) {
    auto root = NSView::make(CGRect::make(0, 0, 200, 100));
    auto flipped = FlippedView::make(CGRect::make(10, 20, 100, 50));
    auto inner = NSView::make(CGRect::make(5, 5, 20, 10));
    root->addSubview(flipped);
    flipped->addSubview(inner);
    struct Case {
        const char* name;
        const NSView* from;
        CGPoint point;
        const NSView* to;
        CGPoint expected;
    };
    // The flipped view sits at y 20 with height 50 in an unflipped root, so its (0,0) is root's
    // (10, 20+50) = (10,70). The unflipped inner view at y 5 with height 10 has its bottom left at
    // flipped y 15, which is root (10+5, 70-15) = (15,55).
    const std::vector<Case> cases = {
        {"flipped top left to root", flipped.get(), {0, 0}, root.get(), {10, 70}},
        {"flipped bottom to root", flipped.get(), {0, 50}, root.get(), {10, 20}},
        {"root to flipped", root.get(), {10, 70}, flipped.get(), {0, 0}},
        {"unflipped in flipped: its bottom left is lower on screen", inner.get(), {0, 0}, flipped.get(), {5, 15}},
        {"inner to root", inner.get(), {0, 0}, root.get(), {15, 55}},
        {"nil is the window space", inner.get(), {0, 0}, nullptr, {15, 55}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.from->convertPointToView(c.point, c.to), c.expected);
        // Each case is checked both ways, so the reverse conversion must undo the forward one
        // exactly.
        EXPECT_EQ(c.from->convertPointFromView(c.expected, c.to), c.point);
    }
    // With bounds origin (30,40), that local point now maps to where (0,0) did. A 10x10 rect
    // starting there extends 10 down in the flipped view, so in root it spans y 60 to 70.
    flipped->setBoundsOrigin({30, 40});
    EXPECT_EQ(flipped->convertPointToView({30, 40}, root.get()), (CGPoint{10, 70}));
    EXPECT_EQ(flipped->convertRectToView(CGRect::make(30, 40, 10, 10), root.get()), CGRect::make(10, 60, 10, 10));
}

TEST_F(NSViewTest, HitTestingFindsTheDeepestVisibleViewAndGoesThroughTheMethodTable) {
    auto root = NSView::make(CGRect::make(0, 0, 100, 100));
    auto a = NSView::make(CGRect::make(0, 0, 50, 50));
    auto b = NSView::make(CGRect::make(10, 10, 10, 10));
    // A negative-size frame is kept but contains no point, so (50,50) falls through to root.
    auto negative = NSView::make(CGRect::make(60, 60, -20, -20));
    root->addSubview(a);
    a->addSubview(b);
    root->addSubview(negative);
    EXPECT_EQ(root->hitTest({15, 15}), b);
    EXPECT_EQ(root->hitTest({30, 30}), a);
    EXPECT_EQ(root->hitTest({50, 50}), root) << "a negative size holds no point";
    EXPECT_FALSE(root->hitTest({150, 50}));
    a->setHidden(true);
    EXPECT_EQ(root->hitTest({15, 15}), root);
    a->setHidden(false);

    auto greedy = GreedyView::make(CGRect::make(0, 0, 50, 50));
    greedy->addSubview(NSView::make(CGRect::make(0, 0, 50, 50)));
    root->addSubview(greedy);
    EXPECT_EQ(root->hitTest({5, 5}), greedy);
}

TEST_F(NSViewTest, ExchangingSetFrameSizeReachesEveryViewAndSuperCalls) {
    // The exchange is installed once per process behind respondsTo, since exchanging again would
    // swap the implementations back; seen is reset on every run instead.
    static int seen = 0;
    ObjCClass& cls = NSView::classObject();
    if (!cls.respondsTo("test_setFrameSize:")) {
        cls.addMethod("test_setFrameSize:", [](NSObject& self, const Value& size) {
            ++seen;
            return self.performSelector("test_setFrameSize:", size);  // now the original
        });
        ASSERT_TRUE(cls.exchangeImplementations("setFrameSize:", "test_setFrameSize:"));
    }
    seen = 0;
    auto plain = NSView::make(CGRect::make(0, 0, 10, 10));
    auto flipped = FlippedView::make(CGRect::make(0, 0, 10, 10));
    plain->setFrameSize({20, 20});
    flipped->setFrame(CGRect::make(5, 5, 30, 30));
    // Both setFrameSize: and setFrame: pass through the exchanged method once each, and the
    // FlippedView subclass picks it up from NSView.
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(flipped->frame(), CGRect::make(5, 5, 30, 30));
}

TEST_F(NSViewTest, LayersMirrorTheSubviewsAboveDirectSublayers) {
    auto root = NSView::make(CGRect::make(0, 0, 100, 100));
    root->setWantsLayer(true);
    auto manual = CALayer::make();
    // A layer inserted by hand at index 0 stays below the layers that mirror subviews.
    root->layer()->insertSublayer(manual, 0);
    auto a = NSView::make(CGRect::make(0, 0, 10, 10)), b = NSView::make(CGRect::make(0, 0, 10, 10));
    root->addSubview(a);
    // Adding b below a puts b's rendering layer before a's in the list, after the manual one.
    root->addSubview(b, NSWindowBelow, a);
    const auto& sublayers = root->layer()->sublayers();
    ASSERT_EQ(sublayers.size(), 3u);
    EXPECT_EQ(sublayers[0], manual);
    EXPECT_EQ(sublayers[1], b->renderingLayer());
    EXPECT_EQ(sublayers[2], a->renderingLayer());
    b->removeFromSuperview();
    EXPECT_EQ(root->layer()->sublayers().size(), 2u);
    EXPECT_FALSE(b->renderingLayer()->superlayer());
}

TEST_F(NSViewTest, GivingUpTheLayerDropsItsStyling) {
    auto view = NSView::make(CGRect::make(0, 0, 10, 10));
    EXPECT_FALSE(view->layer());
    auto child = NSView::make(CGRect::make(0, 0, 5, 5));
    view->addSubview(child);
    view->setWantsLayer(true);
    view->layer()->setBackgroundColor(CGColor::white());
    view->layer()->setBorderWidth(2);
    // Turning the layer off clears the styling set on it; the rendering layer remains and keeps
    // the child's layer attached.
    view->setWantsLayer(false);
    EXPECT_FALSE(view->layer());
    EXPECT_FALSE(view->renderingLayer()->backgroundColor());
    EXPECT_EQ(view->renderingLayer()->borderWidth(), 0);
    EXPECT_EQ(child->renderingLayer()->superlayer(), view->renderingLayer());
}

TEST_F(NSViewTest, DrawingIsKeptUntilTheViewNeedsDisplayOrResizes) {
    auto window = makeWindow(CGRect::make(100, 100, 50, 50));
    auto paint = PaintView::make(CGRect::make(0, 0, 20, 20));
    window->contentView()->addSubview(paint);
    commit();
    EXPECT_EQ(paint->draws, 1);
    EXPECT_EQ(pixel(*window, {5, 5}), (RGBA8{0, 0, 255, 255}));
    // Moving only shifts the cached drawing, so the draw count stays at 1 while the blue pixels
    // follow to x 25.
    paint->setFrameOrigin({10, 0});
    commit();
    EXPECT_EQ(paint->draws, 1) << "moving needs no redraw";
    EXPECT_EQ(pixel(*window, {25, 5}), (RGBA8{0, 0, 255, 255}));
    paint->setNeedsDisplay(true);
    commit();
    // setNeedsDisplay and the size change each force a redraw, taking the count from 1 to 3.
    paint->setFrameSize({30, 30});
    commit();
    EXPECT_EQ(paint->draws, 3);
    // A view that draws nothing keeps no backing store.
    EXPECT_FALSE(window->contentView()->renderingLayer()->contents());
}

TEST_F(NSViewTest, BadFramesAreRefusedAndNegativeSizesKept) {
    auto view = NSView::make(CGRect::make(1, 2, 3, 4));
    // NaN or infinite values in any frame setter are refused whole, leaving the old frame
    // untouched.
    view->setFrame(CGRect::make(NAN, 0, 10, 10));
    view->setFrameSize({INFINITY, 1});
    view->setFrameOrigin({0, NAN});
    EXPECT_EQ(view->frame(), CGRect::make(1, 2, 3, 4));
    view->setFrame(CGRect::make(0, 0, -10, -5));
    EXPECT_EQ(view->frame(), CGRect::make(0, 0, -10, -5));
    // The negative frame stays as given, but the rendering layer clamps it to an empty size.
    EXPECT_EQ(view->renderingLayer()->bounds().size, (CGSize{0, 0}));
}

TEST_F(NSViewTest, AutoresizingFollowsTheSuperviewsSize) {
    auto root = NSView::make(CGRect::make(0, 0, 100, 100));
    auto fill = NSView::make(CGRect::make(10, 10, 80, 80));
    auto pinned = NSView::make(CGRect::make(10, 10, 20, 20));
    fill->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
    pinned->setAutoresizingMask(NSViewMinXMargin | NSViewMinYMargin);
    root->addSubview(fill);
    root->addSubview(pinned);
    // Root grows by 100 x 50. The sizable view absorbs it (80+100, 80+50), and the margin-flexible
    // one moves by it (10+100, 10+50) while keeping its size.
    root->setFrameSize({200, 150});
    EXPECT_EQ(fill->frame(), CGRect::make(10, 10, 180, 130));
    EXPECT_EQ(pinned->frame(), CGRect::make(110, 60, 20, 20));
}

TEST_F(NSViewTest, AppearanceChangesReachTheViewsThatFollowThem) {
    auto window = makeWindow(CGRect::make(0, 0, 50, 50));
    auto follows = AppearanceView::make(), pinned = AppearanceView::make();
    // A view with its own appearance does not follow the window's, so it hears no change; setting
    // the same appearance twice notifies nobody.
    pinned->setAppearance(NSAppearance::named(NSAppearanceNameAqua));
    window->contentView()->addSubview(follows);
    window->contentView()->addSubview(pinned);
    window->setAppearance(NSAppearance::named(NSAppearanceNameDarkAqua));
    EXPECT_EQ(follows->changes, 1);
    EXPECT_EQ(pinned->changes, 0);
    EXPECT_TRUE(follows->effectiveAppearance()->isDark());
    window->setAppearance(NSAppearance::named(NSAppearanceNameDarkAqua));
    EXPECT_EQ(follows->changes, 1);
}

TEST_F(NSViewTest, BoundsChangesArePostedWhenAsked) {
    auto view = NSView::make(CGRect::make(0, 0, 10, 10));
    int posts = 0;
    auto token = NSNotificationCenter::defaultCenter()->addObserverForName(NSViewBoundsDidChangeNotification, view, nullptr,
                                                                            [&](const auto&) { ++posts; });
    // Before posting is switched on, a bounds change posts nothing. Afterwards only a real change
    // posts, so the repeated origin adds none.
    view->setBoundsOrigin({1, 1});
    view->setPostsBoundsChangedNotifications(true);
    view->setBoundsOrigin({2, 1});
    view->setBoundsOrigin({2, 1});
    EXPECT_EQ(posts, 1);
    NSNotificationCenter::defaultCenter()->removeObserver(token.get());
}
