#include "CoreGraphics/CGWindowImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "Dispatch/DispatchQueue.h"
#include "Testing/HeapUsage.h"
#include "Testing/MachineTest.h"

using namespace mac;

namespace {
class CGWindowImageTest : public test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        // A Retina main screen and a plain one to its right (AppKit coordinates).
        machine().setScreens({sim::Screen{1, CGRect::make(0, 0, 1440, 900), CGRect::make(0, 0, 1440, 875), true, 2.0},
                              sim::Screen{2, CGRect::make(1440, 0, 1920, 1080), CGRect::make(1440, 0, 1920, 1055), false, 1.0}});
        pid_ = addApplication("com.example.Editor");
    }
    std::uint32_t addWindow(CGRect frame, std::uint32_t rgba = 0x336699ffu) {
        sim::Window w;
        w.ownerPid = pid_;
        w.frame = frame;
        w.source.kind = sim::PictureSource::Kind::solid;
        w.source.color = rgba;
        return machine().windowServer().addWindow(w);
    }
    std::int32_t pid_ = 0;
};
}  // namespace

TEST_F(CGWindowImageTest, OneWindowComesAtItsScreensPixelSizeDrawnWhenItIsDrawn) {
    struct Case {
        const char* name;
        CGRect frame;  // window-server coordinates
        int width, height;
    };
    const std::vector<Case> cases = {
        {"on the Retina screen", CGRect::make(10, 20, 1600, 900), 3200, 1800},
        {"on the plain screen", CGRect::make(1500, 20, 800, 600), 800, 600},
        {"mostly on the plain screen", CGRect::make(1400, 20, 400, 300), 400, 300},
        {"on no screen takes the main screen's scale", CGRect::make(-5000, 20, 100, 50), 200, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto number = addWindow(c.frame);
        auto image = CGWindowListCreateImageFromArray(CGRectNull, {number}, 1);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width(), c.width);
        EXPECT_EQ(image->height(), c.height);
        // The server keeps the window's description; the image is drawn only where it is drawn.
        EXPECT_FALSE(image->holdsPixels());
        EXPECT_EQ(image->pixel(c.width / 2, c.height / 2), (RGBA8{0x33, 0x66, 0x99, 0xff}));
    }
}

TEST_F(CGWindowImageTest, APictureTheProcessDrewStaysAsDrawn) {
    auto number = addWindow(CGRect::make(10, 20, 300, 200));
    auto drawn = sim::Bitmap::make(300, 200);
    ASSERT_TRUE(machine().windowServer().setPicture(number, drawn));
    auto image = CGWindowListCreateImageFromArray(CGRectNull, {number}, 1);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->bitmap(), drawn);
}

TEST_F(CGWindowImageTest, NothingToPictureGivesNoImage) {
    auto empty = addWindow(CGRect::make(10, 20, 0, 0));
    auto shown = addWindow(CGRect::make(10, 20, 100, 100));
    sim::Window blank;
    blank.ownerPid = pid_;
    blank.frame = CGRect::make(10, 20, 100, 100);
    blank.source.kind = sim::PictureSource::Kind::none;
    auto noPicture = machine().windowServer().addWindow(blank);
    struct Case {
        const char* name;
        CGRect bounds;
        std::vector<std::uint32_t> windows;
    };
    const std::vector<Case> cases = {
        {"no window", CGRectNull, {}},
        {"a number nobody has", CGRectNull, {4242}},
        {"a window of no size", CGRectNull, {empty}},
        {"a window without a picture", CGRectNull, {noPicture}},
        {"bounds beside the window", CGRect::make(500, 500, 10, 10), {shown}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(CGWindowListCreateImageFromArray(c.bounds, c.windows, 1));
    }
}

TEST_F(CGWindowImageTest, BoundsInsideTheWindowCropAtItsScale) {
    auto number = addWindow(CGRect::make(100, 100, 200, 100));
    auto image = CGWindowListCreateImageFromArray(CGRect::make(150, 120, 50, 30), {number}, 0);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 100);
    EXPECT_EQ(image->height(), 60);
    EXPECT_EQ(image->pixel(50, 30), (RGBA8{0x33, 0x66, 0x99, 0xff}));
}

TEST_F(CGWindowImageTest, AHugeWindowCostsOnlyWhatIsDrawnOfIt) {
    // 16,000 points square, mostly on the plain screen: a gigabyte of pixels at its full size.
    auto number = addWindow(CGRect::make(0, 0, 16000, 16000));
    std::size_t before = test::HeapBytesInUse();
    auto image = CGWindowListCreateImageFromArray(CGRectNull, {number}, 1);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 16000);
    auto shown = image->rendition(250, 250);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->pixel(125, 125), (RGBA8{0x33, 0x66, 0x99, 0xff}));
    EXPECT_LT(test::HeapBytesInUse() - std::min(before, test::HeapBytesInUse()), std::size_t(16) << 20);
    // Its pixels at full size are over the limit: no picture rather than an allocation failure.
    EXPECT_FALSE(image->bitmap());
    EXPECT_EQ(image->pixelWord(10, 10), 0u);
}

TEST_F(CGWindowImageTest, SeveralWindowsAreDrawnBackToFront) {
    // Listed front first: the red one lies over the left half of the blue one.
    auto back = addWindow(CGRect::make(100, 100, 200, 100), 0x0000ffffu);
    auto front = addWindow(CGRect::make(100, 100, 100, 100), 0xff0000ffu);
    auto image = CGWindowListCreateImageFromArray(CGRectNull, {front, back}, 1);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 400);
    EXPECT_EQ(image->height(), 200);
    EXPECT_EQ(image->pixel(50, 20), (RGBA8{255, 0, 0, 255}));
    EXPECT_EQ(image->pixel(350, 180), (RGBA8{0, 0, 255, 255}));
}

TEST_F(CGWindowImageTest, CapturesOnGlobalQueuesEachGetTheWindow) {
    auto number = addWindow(CGRect::make(10, 20, 640, 480));
    std::mutex mutex;
    std::vector<CGImageRef> images;
    std::atomic<int> done = 0;
    constexpr int kCaptures = 8;
    for (int i = 0; i < kCaptures; ++i)
        DispatchQueue::global().async([&] {
            auto image = CGWindowListCreateImageFromArray(CGRectNull, {number}, 1);
            auto crop = CGImageCreateWithImageInRect(image, CGRect::make(0, 0, 640, 480));
            std::lock_guard lock(mutex);
            images.push_back(crop);
            ++done;
        });
    ASSERT_TRUE(runUntil([&] { return done == kCaptures; }));
    for (const auto& image : images) {
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width(), 640);
        EXPECT_EQ(image->pixel(320, 240), (RGBA8{0x33, 0x66, 0x99, 0xff}));
    }
}
