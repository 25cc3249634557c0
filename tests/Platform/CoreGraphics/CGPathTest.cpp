#include "CoreGraphics/CGPath.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace mac;

TEST(CGPath, ContainsFollowsTheFillRule) {
    CGPath path;
    path.addRect(CGRect::make(0, 0, 10, 10));
    path.addRect(CGRect::make(2, 2, 6, 6));
    EXPECT_TRUE(path.contains({5, 5}, CGPathFillRule::winding));
    EXPECT_FALSE(path.contains({5, 5}, CGPathFillRule::evenOdd));
    EXPECT_TRUE(path.contains({1, 1}, CGPathFillRule::evenOdd));
    EXPECT_FALSE(path.contains({11, 5}));
}

TEST(CGPath, BadPointsAreDroppedAndBoxesIncludeControlPoints) {
    CGPath path;
    path.move({0, 0});
    path.addLine({NAN, 3});
    path.addCurve({10, 0}, {0, 20}, {10, 20});
    path.addLine({INFINITY, 0});
    EXPECT_EQ(path.elements().size(), 2u);
    EXPECT_EQ(path.boundingBox(), CGRect::make(0, 0, 10, 20));
    EXPECT_TRUE(CGRectIsNull(CGPath().boundingBox()));
}

TEST(CGPath, RoundedRectanglesLimitTheirCornersToHalfTheSides) {
    CGPath path;
    path.addRoundedRect(CGRect::make(0, 0, 20, 10), 50, 50);
    EXPECT_TRUE(path.contains({10, 5}));
    EXPECT_FALSE(path.contains({0.5, 0.5}));
    EXPECT_EQ(path.boundingBox(), CGRect::make(0, 0, 20, 10));
}
