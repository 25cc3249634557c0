#include "Sim/PNGImage.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "CoreGraphics/CGColor.h"
#include "Testing/MachineTest.h"
#include "Testing/PNGWriter.h"

using namespace mac;

namespace {
RGBA8 DecodedAt(const sim::BitmapRef& b, int x, int y) { return RGBA8::fromPremultiplied(b->pixel(x, y)); }

sim::BitmapRef WholeOf(const sim::PNGImage& image) { return image.render(CGRect::make(0, 0, image.width(), image.height()), image.width(), image.height()); }

// 4 × 4 pixels in quadrants: red, green over blue, white; opaque.
test::PNGSpec FourQuadrants() {
    test::PNGSpec spec;
    spec.width = spec.height = 4;
    spec.pixel = [](int x, int y) -> std::array<std::uint16_t, 4> {
        if (y < 2) return x < 2 ? std::array<std::uint16_t, 4>{255, 0, 0, 255} : std::array<std::uint16_t, 4>{0, 255, 0, 255};
        return x < 2 ? std::array<std::uint16_t, 4>{0, 0, 255, 255} : std::array<std::uint16_t, 4>{255, 255, 255, 255};
    };
    return spec;
}

// A large opaque grey image whose rows are alike: little to store, much to decode.
test::PNGSpec LargeGrey(int width, int height, bool interlaced = false) {
    test::PNGSpec spec;
    spec.width = width;
    spec.height = height;
    spec.colourType = 0;
    spec.interlaced = interlaced;
    spec.rowsAlike = !interlaced;
    spec.pixel = [](int, int) { return std::array<std::uint16_t, 4>{128, 0, 0, 0}; };
    return spec;
}
}  // namespace

class PNGImageTest : public test::MachineTest {
protected:
    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::string path = rootFolder() + "/" + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
};

TEST_F(PNGImageTest, EveryKindOfPNGDecodesToPremultipliedPixels) {
    struct Case {
        const char* name;
        test::PNGSpec spec;
        RGBA8 expected;  // every pixel
    };
    auto spec = [](int colourType, int depth, std::array<std::uint16_t, 4> samples) {
        test::PNGSpec s;
        s.width = 3;
        s.height = 2;
        s.colourType = colourType;
        s.bitDepth = depth;
        s.pixel = [samples](int, int) { return samples; };
        return s;
    };
    auto palette = spec(3, 4, {1, 0, 0, 0});
    palette.palette = {0, 0, 0, 10, 20, 30};
    palette.transparency = {255, 128};
    auto interlaced = spec(6, 8, {200, 100, 50, 255});
    interlaced.width = interlaced.height = 9;
    interlaced.interlaced = true;
    const std::vector<Case> cases = {
        {"RGBA, 8 bits", spec(6, 8, {255, 0, 0, 128}), {255, 0, 0, 128}},
        {"RGBA, 16 bits", spec(6, 16, {0, 65535, 0, 65535}), {0, 255, 0, 255}},
        {"RGB", spec(2, 8, {1, 2, 3, 0}), {1, 2, 3, 255}},
        {"grey, 1 bit", spec(0, 1, {1, 0, 0, 0}), {255, 255, 255, 255}},
        {"grey, 16 bits", spec(0, 16, {0x8080, 0, 0, 0}), {128, 128, 128, 255}},
        {"grey and alpha", spec(4, 8, {255, 0, 0, 0}), {0, 0, 0, 0}},
        {"a palette with transparency", palette, {10, 20, 30, 128}},
        {"interlaced", interlaced, {200, 100, 50, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = sim::PNGImage::make(test::MakePNG(c.spec));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width(), c.spec.width);
        EXPECT_EQ(image->isInterlaced(), c.spec.interlaced);
        auto pixels = WholeOf(*image);
        ASSERT_TRUE(pixels);
        for (int y = 0; y < c.spec.height; ++y)
            for (int x = 0; x < c.spec.width; ++x) {
                RGBA8 p = DecodedAt(pixels, x, y);
                ASSERT_NEAR(p.r, c.expected.r, 1) << x << "," << y;
                ASSERT_NEAR(p.g, c.expected.g, 1);
                ASSERT_NEAR(p.b, c.expected.b, 1);
                ASSERT_EQ(p.a, c.expected.a);
            }
    }
}

TEST_F(PNGImageTest, ItIsDecodedAtTheSizeItIsDrawnAtAndOnlyThePartAskedFor) {
    auto image = sim::PNGImage::make(test::MakePNG(FourQuadrants()));
    ASSERT_TRUE(image);
    auto half = image->render(CGRect::make(0, 0, 4, 4), 2, 2);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->width, 2);
    EXPECT_EQ(DecodedAt(half, 0, 0), (RGBA8{255, 0, 0, 255}));
    EXPECT_EQ(DecodedAt(half, 1, 0), (RGBA8{0, 255, 0, 255}));
    EXPECT_EQ(DecodedAt(half, 0, 1), (RGBA8{0, 0, 255, 255}));
    EXPECT_EQ(DecodedAt(half, 1, 1), (RGBA8{255, 255, 255, 255}));
    auto one = image->render(CGRect::make(0, 0, 4, 4), 1, 1);
    EXPECT_EQ(DecodedAt(one, 0, 0), (RGBA8{128, 128, 128, 255})) << "the average of the four";
    auto part = image->render(CGRect::make(2, 2, 2, 2), 1, 1);
    EXPECT_EQ(DecodedAt(part, 0, 0), (RGBA8{255, 255, 255, 255})) << "the white quadrant alone";
    auto grown = image->render(CGRect::make(0, 0, 2, 2), 8, 8);
    ASSERT_TRUE(grown);
    EXPECT_EQ(DecodedAt(grown, 4, 4), (RGBA8{255, 0, 0, 255}));
    EXPECT_FALSE(image->render(CGRect::make(10, 10, 2, 2), 2, 2)) << "a part outside the image";
    EXPECT_FALSE(image->render(CGRect::make(0, 0, 4, 4), 0, 2));
}

TEST_F(PNGImageTest, WhatIsNotASoundPNGWithinTheBoundsIsNoImage) {
    auto sound = test::MakePNG(FourQuadrants());
    auto cut = std::vector<std::uint8_t>(sound.begin(), sound.begin() + static_cast<long>(sound.size() / 2));
    auto badHeaderCheck = sound;
    badHeaderCheck[29] ^= 0xff;  // the header's checksum
    auto noEnd = std::vector<std::uint8_t>(sound.begin(), sound.end() - 12);
    test::PNGSpec wide;
    wide.width = sim::PNGImage::kMaxSide + 1;
    wide.rowsAlike = true;
    test::PNGSpec paletteless = FourQuadrants();
    paletteless.colourType = 3;
    paletteless.bitDepth = 8;
    paletteless.pixel = [](int, int) { return std::array<std::uint16_t, 4>{0, 0, 0, 0}; };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const std::vector<Case> cases = {
        {"not a PNG", {'G', 'I', 'F', '8', '9', 'a'}},
        {"nothing", {}},
        {"cut short", cut},
        {"no end chunk", noEnd},
        {"a damaged header", badHeaderCheck},
        {"more pixels than the limit", test::MakePNG(LargeGrey(4097, 4096))},
        {"a side over the limit", test::MakePNG(wide)},
        {"interlaced, more pixels than an interlaced one may have", test::MakePNG(LargeGrey(2049, 2048, true))},
        {"a palette image without its palette", test::MakePNG(paletteless)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(sim::PNGImage::make(c.bytes));
        EXPECT_FALSE(sim::PNGImage::open(write("case.png", c.bytes)));
    }
    EXPECT_TRUE(sim::PNGImage::open(write("sound.png", sound)));
}

TEST_F(PNGImageTest, OnlyRegularFilesOfBoundedSizeAreRead) {
    std::string fifo = rootFolder() + "/picture.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A pipe is refused without waiting for a writer that never comes.
    EXPECT_FALSE(sim::PNGImage::open(fifo));
    EXPECT_FALSE(sim::PNGImage::open(rootFolder()));
    EXPECT_FALSE(sim::PNGImage::open("/dev/zero"));
    std::string huge = write("huge.png", test::MakePNG(FourQuadrants()));
    std::filesystem::resize_file(huge, sim::PNGImage::kMaxBytes + 1);
    EXPECT_FALSE(sim::PNGImage::open(huge));
}

TEST_F(PNGImageTest, AFileThatChangesAfterItWasOpenedDrawsNothingUnlessItStillDecodes) {
    std::string path = write("changing.png", test::MakePNG(FourQuadrants()));
    auto image = sim::PNGImage::open(path);
    ASSERT_TRUE(image);
    write("changing.png", {1, 2, 3});
    EXPECT_FALSE(WholeOf(*image));
    test::PNGSpec other = FourQuadrants();
    other.width = 8;
    write("changing.png", test::MakePNG(other));
    EXPECT_FALSE(WholeOf(*image)) << "another size than the one declared";
    write("changing.png", test::MakePNG(FourQuadrants()));
    EXPECT_TRUE(WholeOf(*image));
}
