#include "AppKit/ApplicationIcon.h"

#include <gtest/gtest.h>

#include "Testing/MachineTest.h"

using namespace mac;

namespace {

class ApplicationIconTest : public test::MachineTest {};

// The white ink of one row of the image (rows from the top, as it is shown): how far apart its
// leftmost and rightmost white pixels lie, 0 without any.
int inkSpan(const CGImage& image, int row) {
    int left = -1, right = -1;
    for (int x = 0; x < image.width(); ++x) {
        RGBA8 p = image.pixel(x, row);
        if (p.r < 230 || p.g < 230 || p.b < 230) continue;
        if (left < 0) left = x;
        right = x;
    }
    return left < 0 ? 0 : right - left;
}

// The generic icon's "A" stands on its feet: narrow at its apex near the top, its legs wide apart
// near the bottom, the bar below the middle.
TEST_F(ApplicationIconTest, TheGenericIconsLetterStandsUpright) {
    for (int pixels : {32, 256}) {
        SCOPED_TRACE(pixels);
        auto rep = GenericApplicationIcon()->bestRepresentationForRect(CGRect::make(0, 0, pixels, pixels));
        ASSERT_EQ(rep->pixelsWide(), pixels);
        const CGImage& image = *rep->cgImage();
        auto at = [&](double points) { return static_cast<int>(points * pixels / 32); };
        int apex = inkSpan(image, at(9)), feet = inkSpan(image, at(23));
        EXPECT_GT(feet, 2 * apex) << "apex " << apex << ", feet " << feet;
        EXPECT_GT(inkSpan(image, at(18.5)), inkSpan(image, at(13.5))) << "the bar";
    }
}

}  // namespace
