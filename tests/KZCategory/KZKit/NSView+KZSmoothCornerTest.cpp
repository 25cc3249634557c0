#include "KZKit/NSView+KZSmoothCorner.h"

#include <gtest/gtest.h>

#include "KZFlipView.h"
#include "KZKit/KZColor.h"
#include "KZKit/NSView+KZHelpers.h"
#include "NSViewCornerBezierPath.h"
#include "Testing/AppKitTest.h"

namespace kz {
using mac::CGPoint;
using mac::CGRect;
using mac::RGBA8;

namespace {
const RGBA8 kRed{255, 0, 0, 255};
const RGBA8 kBlue{0, 0, 255, 255};

class SmoothCornerTest : public mac::test::AppKitTest {
protected:
    void SetUp() override {
        AppKitTest::SetUp();
        window = makeWindow(CGRect::make(0, 0, 200, 100));
        window->setBackgroundColor(ClearColor());
        view = KZFlipView::make(CGRect::make(0, 0, 200, 100));
        setBgColor(view, RedColor());
        window->contentView()->addSubview(view);
        commit();
    }
    // A pixel of the view, in its own (flipped) space.
    RGBA8 at(int x, int y) { return pixel(*window, {x + 0.5, 100 - y - 0.5}); }
    std::shared_ptr<mac::NSWindow> window;
    std::shared_ptr<KZFlipView> view;
};
}  // namespace

TEST_F(SmoothCornerTest, CornersClipTheViewAlongTheContinuousCurveFromTheNextLayout) {
    setSmoothCorner(view, 24);
    EXPECT_FALSE(view->layer()->mask()) << "nothing changes before the next layout";
    EXPECT_EQ(at(0, 0), kRed);
    commit();
    ASSERT_EQ(view->layer()->mask(), smoothCornerMaskLayer(*view));
    // The curve crosses the corner's diagonal near (7.06, 7.06).
    for (CGPoint corner : {CGPoint{0, 0}, CGPoint{199, 0}, CGPoint{199, 99}, CGPoint{0, 99}}) {
        SCOPED_TRACE(corner.x + corner.y);
        int sx = corner.x == 0 ? 1 : -1, sy = corner.y == 0 ? 1 : -1;
        EXPECT_EQ(at(int(corner.x) + 5 * sx, int(corner.y) + 5 * sy).a, 0) << "just outside the curve";
        EXPECT_EQ(at(int(corner.x) + 9 * sx, int(corner.y) + 9 * sy), kRed) << "just inside";
    }
    EXPECT_EQ(at(100, 0), kRed);
    EXPECT_EQ(at(0, 50), kRed);

    // The top edge runs straight between the corners, each 30.7668 points along both edges.
    const auto& elements = view->layer()->mask() ? smoothCornerMaskLayer(*view)->path()->elements() : std::vector<mac::CGPathElement>{};
    ASSERT_GE(elements.size(), 2u);
    EXPECT_NEAR(elements[0].points[0].x, 30.7668, 1e-9);
    EXPECT_EQ(elements[0].points[0].y, 0);
    EXPECT_NEAR(elements[1].points[0].x, 169.2332, 1e-9);
    EXPECT_EQ(elements[1].points[0].y, 0);

    // Off removes the mask at once.
    setSmoothCorner(view, 0);
    EXPECT_FALSE(view->layer()->mask());
    EXPECT_FALSE(smoothCornerRadii(*view));
    commit();
    EXPECT_EQ(at(0, 0), kRed);
}

TEST_F(SmoothCornerTest, TheBorderFollowsTheOutlineAsTheLowestSublayer) {
    auto child = mac::NSView::make(CGRect::make(50, 30, 20, 20));
    view->addSubview(child);
    setSmoothCorner(view, 24);
    setSmoothCornerBorder(view, BlueColor(), 3);
    commit();
    auto border = smoothCornerBorderLayer(*view);
    ASSERT_TRUE(border);
    ASSERT_EQ(view->layer()->sublayers().size(), 2u);
    EXPECT_EQ(view->layer()->sublayers()[0], border);
    EXPECT_EQ(view->layer()->sublayers()[1], child->renderingLayer());
    EXPECT_EQ(border->lineWidth(), 6);
    EXPECT_EQ(at(100, 1), kBlue);
    EXPECT_EQ(at(100, 4), kRed);
    EXPECT_EQ(at(198, 50), kBlue);

    // The border follows a new size; removing it leaves the corners working.
    view->setFrameSize({160, 100});
    commit();
    EXPECT_EQ(at(158, 50), kBlue);
    setSmoothCornerBorder(view, BlueColor(), 0);
    commit();
    EXPECT_FALSE(smoothCornerBorderLayer(*view));
    EXPECT_EQ(at(158, 50), kRed);
    EXPECT_EQ(at(155, 5).a, 0);
}

TEST_F(SmoothCornerTest, ABorderWithoutCornersDrawsNothing) {
    setSmoothCornerBorder(view, BlueColor(), 3);
    commit();
    ASSERT_TRUE(smoothCornerBorderLayer(*view));
    EXPECT_FALSE(smoothCornerBorderLayer(*view)->superlayer());
    EXPECT_EQ(at(100, 1), kRed);
}

TEST_F(SmoothCornerTest, TheExchangeIsInstalledOnceAndLeavesOtherViewsAlone) {
    setSmoothCorner(view, 10);
    setSmoothCorner(view, 12, 0, 0, -3);
    EXPECT_EQ(*smoothCornerRadii(*view), (NSViewMaskCorner{12, 0, 0, -3})) << "negative radii are kept";
    auto other = mac::NSView::make(CGRect::make(0, 0, 10, 10));
    other->setFrameSize({20, 20});
    other->layout();
    EXPECT_FALSE(other->layer());
    EXPECT_EQ(other->frame().size, (mac::CGSize{20, 20}));
}

TEST(NSViewCornerBezierPath, EachCornerIsThreeCurvesEndingOnTheNextEdge) {
    auto path = NSViewCornerBezierPath::make(CGRect::make(0, 0, 200, 100), 24, 24, 24, 24);
    EXPECT_EQ(path->coeff(), 1.28195);
    // move, line, 3 curves, then line + 3 curves for the other three corners, close.
    ASSERT_EQ(path->elementCount(), 18u);
    CGPoint points[3];
    EXPECT_EQ(path->elementAtIndex(4, points), mac::NSBezierPathElement::curveTo);
    EXPECT_NEAR(points[2].x, 200, 1e-9);
    EXPECT_NEAR(points[2].y, 24 * 1.28195, 1e-9);
    EXPECT_EQ(path->getCGPath(), path->cgPath());
    auto square = NSViewCornerBezierPath::make(CGRect::make(0, 0, 10, 10), 0, 0, 0, 0);
    EXPECT_EQ(square->bounds(), CGRect::make(0, 0, 10, 10));
}

// Every control and end point of the outline, against the continuous corner's own table: each
// corner starts k·r before its corner point, steps along a (towards the corner) and n (into the
// rectangle) in units of its radius, and ends k·r past it.
TEST(NSViewCornerBezierPath, EveryCornerFollowsTheContinuousCurve) {
    const double k = 1.28195, w = 200, h = 100;
    struct Corner {
        const char* name;
        double r;
        CGPoint p0, a, n;
        double s;
        std::size_t firstCurve;
    };
    const double tl = 24, tr = 10, br = 16, bl = 4;
    const std::vector<Corner> corners{
        {"top right", tr, {w - k * tr, 0}, {1, 0}, {0, 1}, 0.215, 2},
        {"bottom right", br, {w, h - k * br}, {0, 1}, {-1, 0}, 0.21505, 6},
        {"bottom left", bl, {k * bl, h}, {-1, 0}, {0, -1}, 0.215, 10},
        {"top left", tl, {0, k * tl}, {0, -1}, {1, 0}, 0.21505, 14},
    };
    auto path = NSViewCornerBezierPath::make(CGRect::make(0, 0, w, h), tl, tr, br, bl);
    ASSERT_EQ(path->elementCount(), 18u);
    for (const auto& c : corners) {
        SCOPED_TRACE(c.name);
        auto at = [&](CGPoint from, double along, double across) {
            return CGPoint{from.x + c.r * (along * c.a.x + across * c.n.x), from.y + c.r * (along * c.a.y + across * c.n.y)};
        };
        CGPoint p1 = at(c.p0, 0.77037, 0.13357), p2 = at(p1, 0.37801, 0.37801), p3 = at(p2, 0.13357, 0.77037);
        const CGPoint expected[3][3] = {
            {at(c.p0, 0.44576, 0), at(c.p0, 0.6074, 0.04641), p1},
            {at(p1, 0.16296, 0.08715), at(p1, 0.290086, c.s), p2},
            {at(p2, 0.08715, 0.16296), at(p2, 0.13357, 0.32461), p3},
        };
        CGPoint start[3];
        path->elementAtIndex(c.firstCurve - 1, start);
        EXPECT_NEAR(start[0].x, c.p0.x, 1e-9);
        EXPECT_NEAR(start[0].y, c.p0.y, 1e-9);
        for (std::size_t segment = 0; segment < 3; ++segment) {
            CGPoint points[3];
            ASSERT_EQ(path->elementAtIndex(c.firstCurve + segment, points), mac::NSBezierPathElement::curveTo);
            for (int i = 0; i < 3; ++i) {
                SCOPED_TRACE(std::to_string(segment) + "." + std::to_string(i));
                EXPECT_NEAR(points[i].x, expected[segment][i].x, 1e-9);
                EXPECT_NEAR(points[i].y, expected[segment][i].y, 1e-9);
            }
        }
    }
}

}  // namespace kz
