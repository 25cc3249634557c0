#include "CoreGraphics/CGImage.h"

#include <gtest/gtest.h>

#include <fstream>

#include "CoreGraphics/CGContext.h"
#include "Testing/MachineTest.h"

using namespace mac;

namespace {
// A 4 × 2 image whose pixel (x, y) has red = 10·x + 1 and green = 10·y + 1, opaque.
CGImageRef Numbered() {
    auto bitmap = sim::Bitmap::make(4, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) bitmap->row(y)[x] = sim::OpaquePixel(10 * x + 1, 10 * y + 1, 0);
    return CGImage::make(bitmap);
}
}  // namespace

TEST(CGImage, CroppingSharesThePixelsAndCountsFromTheTopLeft) {
    auto image = Numbered();
    auto crop = image->cropping(CGRect::make(1, 1, 2, 1));
    ASSERT_TRUE(crop);
    EXPECT_TRUE(crop->sharesPixelsWith(*image));
    EXPECT_EQ(crop->width(), 2);
    EXPECT_EQ(crop->height(), 1);
    EXPECT_EQ(crop->pixel(0, 0), (RGBA8{11, 11, 0, 255}));
    EXPECT_EQ(crop->pixel(1, 0), (RGBA8{21, 11, 0, 255}));
    // A crop of a crop still points into the first bitmap.
    auto inner = crop->cropping(CGRect::make(1, 0, 5, 5));
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->width(), 1);
    EXPECT_EQ(inner->pixel(0, 0), (RGBA8{21, 11, 0, 255}));
}

TEST(CGImage, CroppingOutsideOrWithBadRectanglesGivesNothing) {
    auto image = Numbered();
    struct Case {
        const char* name;
        CGRect rect;
        int expectedWidth;  // 0: no image
    };
    const std::vector<Case> cases = {
        {"outside", CGRect::make(10, 10, 2, 2), 0},
        {"empty", CGRect::make(1, 1, 0, 3), 0},
        {"null", CGRectNull, 0},
        {"not finite", CGRect::make(NAN, 0, 2, 2), 0},
        {"negative size is standardised", CGRect::make(3, 2, -2, -1), 2},
        {"fractions grow to whole pixels", CGRect::make(0.5, 0, 1.2, 1), 2},
        {"larger than the image is limited", CGRect::make(-5, -5, 100, 100), 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto crop = image->cropping(c.rect);
        EXPECT_EQ(crop ? crop->width() : 0, c.expectedWidth);
    }
}

class CGImageFileTest : public test::MachineTest {};

TEST_F(CGImageFileTest, PNGFilesRoundTripAndDamagedOnesGiveNothing) {
    auto image = Numbered()->cropping(CGRect::make(1, 0, 3, 2));
    std::string path = rootFolder() + "/crop.png";
    ASSERT_TRUE(image->writePNGFile(path));
    auto back = CGImage::makeFromPNGFile(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width(), 3);
    EXPECT_EQ(back->pixel(2, 1), (RGBA8{31, 11, 0, 255}));
    EXPECT_EQ(CGImage::makeFromPNGData(image->pngData())->pixel(0, 0), (RGBA8{11, 1, 0, 255}));

    std::string damaged = rootFolder() + "/damaged.png";
    auto bytes = image->pngData();
    std::ofstream(damaged, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size() / 2));
    EXPECT_FALSE(CGImage::makeFromPNGFile(damaged));
    EXPECT_FALSE(CGImage::makeFromPNGFile(rootFolder() + "/missing.png"));
    EXPECT_FALSE(CGImage::makeFromPNGData(Data{1, 2, 3}));
}
