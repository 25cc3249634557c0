/*
 * Tests NSImage loading and drawing with files written to the machine's host folder. Unreadable
 * sources give no image from the eager constructors but an empty, invalid one from
 * makeByReferencingFile. File images keep their pixel size and draw upright on flipped and plain
 * canvases, and source rectangles are measured from the image's bottom left. The representation
 * picked is the smallest that covers the destination, and a large file is decoded only at the size
 * it is drawn at. TwoRows builds the 2 × 2 test picture whose top and bottom rows differ.
 */
#include "AppKit/NSImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>

#include "Testing/Canvas.h"
#include "Testing/HeapUsage.h"
#include "Testing/MachineTest.h"
#include "Testing/PNGWriter.h"

using namespace mac;

namespace {
const RGBA8 kRed{255, 0, 0, 255};
const RGBA8 kBlue{0, 0, 255, 255};

// 2 × 2 pixels: a red top row over a blue bottom row.
CGImageRef TwoRows() {
    auto bitmap = sim::Bitmap::make(2, 2);
    bitmap->row(0)[0] = bitmap->row(0)[1] = sim::OpaquePixel(255, 0, 0);
    bitmap->row(1)[0] = bitmap->row(1)[1] = sim::OpaquePixel(0, 0, 255);
    return CGImage::make(bitmap);
}
}  // namespace

class NSImageTest : public test::MachineTest {};

TEST_F(NSImageTest, FilesThatCannotBeReadGiveNoImageOrAnEmptyOne) {
    // host gives the real file behind a machine path, so this makes a file that exists but is not
    // a PNG.
    std::ofstream(host("/Users/tester/broken.png")) << "not a png";
    // Damaged content, a missing file and an empty path must all behave alike.
    for (const char* path : {"/Users/tester/broken.png", "/Users/tester/missing.png", ""}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(NSImage::makeWithContentsOfFile(path));
        auto empty = NSImage::makeByReferencingFile(path);
        ASSERT_TRUE(empty);
        EXPECT_FALSE(empty->isValid());
        EXPECT_EQ(empty->size(), (CGSize{0, 0}));
        test::Canvas canvas(4, 4, false);
        empty->drawInRect(CGRect::make(0, 0, 4, 4));
        // Drawing the empty image inks no pixel.
        EXPECT_EQ(canvas.inkedPixels(0, 0, 4, 4), 0);
    }
    // Four bytes that begin like a PNG but hold no image give nothing.
    EXPECT_FALSE(NSImage::makeWithData(Data{0x89, 'P', 'N', 'G'}));
}

TEST_F(NSImageTest, ImagesFromFilesKeepTheirPixelSizeAndDrawUpright) {
    ASSERT_TRUE(TwoRows()->writePNGFile(host("/Users/tester/rows.png")));
    auto image = NSImage::makeWithContentsOfFile("/Users/tester/rows.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), (CGSize{2, 2}));
    for (bool flipped : {false, true}) {
        SCOPED_TRACE(flipped);
        test::Canvas canvas(10, 10, flipped);
        // With interpolation off, each source pixel stays a solid block, so the sampled pixels are
        // pure red or pure blue.
        canvas.context()->setImageInterpolation(NSImageInterpolation::none);
        image->drawInRect(CGRect::make(0, 0, 10, 10));
        // In both canvases row 1 shows the red top row and row 8 the blue bottom row, so the
        // picture is upright either way.
        EXPECT_EQ(canvas.pixel(5, 1), kRed);
        EXPECT_EQ(canvas.pixel(5, 8), kBlue);
    }
}

TEST_F(NSImageTest, APartOfTheImageIsTakenFromItsOwnBottomLeftOrigin) {
    // The 2 × 2 pixels get a 20 × 20 point size, so each source row spans 10 points.
    auto image = NSImage::makeWithCGImage(TwoRows(), {20, 20});
    test::Canvas canvas(10, 10, false);
    image->drawInRect(CGRect::make(0, 0, 10, 10), CGRect::make(0, 0, 20, 10), NSCompositingOperation::sourceOver, 1);
    EXPECT_EQ(canvas.pixel(5, 5), kBlue);  // the lower half of the image is its blue row
    // The upper half (red) drawn at fraction 0.5 over the blue gives a red channel near 255 × 0.5
    // ≈ 128.
    image->drawInRect(CGRect::make(0, 0, 10, 10), CGRect::make(0, 10, 20, 10), NSCompositingOperation::sourceOver, 0.5);
    EXPECT_NEAR(canvas.pixel(5, 5).r, 128, 2);
}

TEST_F(NSImageTest, TheBestRepresentationCoversTheDestination) {
    auto small = NSBitmapImageRep::make(8, 8), large = NSBitmapImageRep::make(32, 32), huge = NSBitmapImageRep::make(128, 128);
    auto image = NSImage::make({16, 16});
    image->addRepresentation(small);
    image->addRepresentation(huge);
    image->addRepresentation(large);
    CGRect sixteen = CGRect::make(0, 0, 16, 16), twenty = CGRect::make(0, 0, 20, 20), big = CGRect::make(0, 0, 500, 500);
    // The image is 16 points, so 8 pixels fall short. The 32-pixel representation, the smallest
    // covering 16 and 20, wins over 128 whatever the order of adding.
    EXPECT_EQ(image->CGImageForProposedRect(&sixteen), large->cgImage());
    EXPECT_EQ(image->CGImageForProposedRect(&twenty), large->cgImage());
    // No representation covers 500, so the largest is taken.
    EXPECT_EQ(image->CGImageForProposedRect(&big), huge->cgImage());
}

TEST_F(NSImageTest, AFileImageIsDecodedOnlyAtTheSizeItIsDrawnAt) {
    test::PNGSpec spec;  // 2048 × 2048 opaque grey pixels: 16 MiB decoded whole
    spec.width = spec.height = 2048;
    spec.colourType = 0;
    spec.rowsAlike = true;
    // Colour type 0 is greyscale, so only the first channel, 128, is written.
    spec.pixel = [](int, int) { return std::array<std::uint16_t, 4>{128, 0, 0, 0}; };
    ASSERT_TRUE(test::WritePNG(spec, host("/Users/tester/large.png")));
    std::size_t before = test::HeapBytesInUse();
    auto image = NSImage::makeWithContentsOfFile("/Users/tester/large.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), (CGSize{2048, 2048}));
    test::Canvas canvas(32, 32, false);
    image->drawInRect(CGRect::make(0, 0, 32, 32));
    image->drawInRect(CGRect::make(0, 0, 32, 32));
    EXPECT_EQ(canvas.pixel(16, 16), (RGBA8{128, 128, 128, 255}));
    // What the image keeps, drawn twice, is the pixels it was drawn at.
    std::size_t after = test::HeapBytesInUse();
    // Subtracting the smaller of the two gives zero when use fell, with no unsigned wraparound.
    // Growth must stay under 1 MiB, against 2048 × 2048 × 4 = 16 MiB for a whole decode.
    EXPECT_LT(after - std::min(before, after), std::size_t(1) << 20);
}
