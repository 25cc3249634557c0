/*
 * Checks that an AXValue holds exactly one of the point, size, rectangle, range and error kinds.
 * It reports that kind and yields its contents only when asked for the same kind; invalid input
 * produces no value.
 */
#include "ApplicationServices/AXValue.h"

#include <gtest/gtest.h>

namespace mac {
namespace {

TEST(AXValueTest, HoldsOneKindAndGivesItBackOnlyAsThatKind) {
    CGPoint point{1, 2};
    CGSize size{3, 4};
    CGRect rect = CGRect::make(5, 6, 7, 8);
    CFRange range{9, 10};
    AXError error = kAXErrorNoValue;
    struct Case {
        AXValueType type;
        const void* in;
    };
    const Case cases[] = {{kAXValueCGPointType, &point},
                          {kAXValueCGSizeType, &size},
                          {kAXValueCGRectType, &rect},
                          {kAXValueCFRangeType, &range},
                          {kAXValueAXErrorType, &error}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        auto value = AXValueCreate(c.type, c.in);
        ASSERT_TRUE(value);
        EXPECT_EQ(AXValueGetType(value), c.type);
        // Every value is tried against all five kinds, so only the diagonal of this 5×5 grid may
        // succeed.
        for (const auto& other : cases) {
            CGRect out = CGRect::make(-1, -1, -1, -1);  // large enough for every kind
            EXPECT_EQ(AXValueGetValue(value, other.type, &out), other.type == c.type);
        }
    }
    CGSize outSize;
    EXPECT_TRUE(AXValueGetValue(AXValueCreate(kAXValueCGSizeType, &size), kAXValueCGSizeType, &outSize));
    EXPECT_EQ(outSize, size);
    CFRange outRange;
    EXPECT_TRUE(AXValueGetValue(AXValueCreate(kAXValueCFRangeType, &range), kAXValueCFRangeType, &outRange));
    EXPECT_EQ(outRange, range);

    // An illegal type or a null source creates nothing. A null value reports the illegal type and
    // refuses reads.
    EXPECT_FALSE(AXValueCreate(kAXValueIllegalType, &point));
    EXPECT_FALSE(AXValueCreate(kAXValueCGPointType, nullptr));
    EXPECT_EQ(AXValueGetType(nullptr), kAXValueIllegalType);
    EXPECT_FALSE(AXValueGetValue(nullptr, kAXValueCGPointType, &point));
    EXPECT_TRUE(AXValue::make(point)->isEqual(AXValue::make(CGPoint{1, 2}).get()));
    // Equality compares kind as well as numbers: a point (1, 2) differs from a size (1, 2).
    EXPECT_FALSE(AXValue::make(point)->isEqual(AXValue::make(CGSize{1, 2}).get()));
}

}  // namespace
}  // namespace mac
