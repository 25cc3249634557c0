#include "AppKit/NSBezierPath.h"

#include <gtest/gtest.h>

#include "AppKit/NSColor.h"
#include "AppKit/NSGradient.h"
#include "Testing/Canvas.h"

using namespace mac;

TEST(NSBezierPath, ElementsConvertToACoreGraphicsPathOneForOne) {
    auto path = NSBezierPath::bezierPath();
    path->moveToPoint({0, 0});
    path->lineToPoint({10, 0});
    path->curveToPoint({10, 10}, {15, 2}, {15, 8});
    path->lineToPoint({NAN, 0});
    path->closePath();
    ASSERT_EQ(path->elementCount(), 4u);
    CGPoint points[3];
    EXPECT_EQ(path->elementAtIndex(2, points), NSBezierPathElement::curveTo);
    EXPECT_EQ(points[2], (CGPoint{10, 10}));
    EXPECT_EQ(path->elementAtIndex(9), NSBezierPathElement::closePath);
    auto cg = path->cgPath();
    ASSERT_EQ(cg.elements().size(), 4u);
    EXPECT_EQ(cg.elements()[2].type, CGPathElementType::addCurveToPoint);
    EXPECT_EQ(cg.elements()[2].points[0], (CGPoint{15, 2}));
    EXPECT_EQ(path->bounds(), CGRect::make(0, 0, 15, 10));
}

TEST(NSBezierPath, FillStrokeAndClipUseTheCurrentContext) {
    test::Canvas canvas(20, 20, true);
    NSColor::redColor()->set();
    auto oval = NSBezierPath::bezierPathWithOvalInRect(CGRect::make(0, 0, 20, 20));
    oval->fill();
    EXPECT_EQ(canvas.pixel(10, 10), (RGBA8{255, 0, 0, 255}));
    EXPECT_EQ(canvas.pixel(0, 0).a, 0);

    NSColor::blueColor()->set();
    auto square = NSBezierPath::bezierPathWithRect(CGRect::make(0, 0, 5, 5));
    square->setLineWidth(2);
    square->stroke();
    EXPECT_EQ(canvas.pixel(5, 2), (RGBA8{0, 0, 255, 255}));
    EXPECT_TRUE(oval->containsPoint({10, 10}));
    EXPECT_FALSE(oval->containsPoint({1, 1}));
}

TEST(NSGradient, RunsAlongItsAngleThroughTheWholeShape) {
    test::Canvas canvas(20, 20, false);
    auto gradient = NSGradient::make(NSColor::redColor(), NSColor::blueColor());
    gradient->drawInRect(CGRect::make(0, 0, 20, 20), 0);
    EXPECT_GT(canvas.pixel(0, 10).r, 230);
    EXPECT_GT(canvas.pixel(19, 10).b, 230);
    gradient->drawInRect(CGRect::make(0, 0, 20, 20), 90);  // bottom to top in a y-up space
    EXPECT_GT(canvas.pixel(10, 19).r, 230);
    EXPECT_GT(canvas.pixel(10, 0).b, 230);
    EXPECT_FALSE(NSGradient::make(std::vector<NSColorRef>{}));
    EXPECT_FALSE(NSGradient::make(std::vector<NSColorRef>{NSColor::redColor()}, std::vector<CGFloat>{0, 1}));
}

TEST(NSBezierPath, ArcsContinueThePathAndFollowTheCircle) {
    auto path = NSBezierPath::bezierPath();
    path->moveToPoint({0, 0});
    path->appendBezierPathWithArcWithCenter({10, 10}, 5, 0, 180);
    EXPECT_EQ(path->elementAtIndex(1), NSBezierPathElement::lineTo) << "a line joins the arc to the current point";
    CGPoint points[3];
    path->elementAtIndex(path->elementCount() - 1, points);
    EXPECT_NEAR(points[2].x, 5, 1e-9);
    EXPECT_NEAR(points[2].y, 10, 1e-9);
    EXPECT_NEAR(path->bounds().maxY(), 15, 0.1) << "counter-clockwise from 0 to 180 degrees goes over the top in a y-up space";
}

TEST(NSGradient, RadialGradientsRunFromTheCentreOutward) {
    test::Canvas canvas(21, 21, false);
    auto gradient = NSGradient::make(NSColor::whiteColor(), NSColor::blackColor());
    gradient->drawInBezierPathRelativeCenterPosition(*NSBezierPath::bezierPathWithRect(CGRect::make(0, 0, 21, 21)), {0, 0});
    EXPECT_GT(canvas.pixel(10, 10).r, 240);
    EXPECT_LT(canvas.pixel(0, 0).r, 30);
    EXPECT_GT(canvas.pixel(10, 0).r, canvas.pixel(0, 0).r);
}
