#include "Main/Display/model/WindowScreenshot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "Testing/MachineTest.h"

using namespace mac;
using zorvo::WindowDisplayMode;
namespace Shot = zorvo::WindowScreenshot;

TEST(WindowScreenshot, TargetSizeFollowsTheDisplayMode) {
    struct Case {
        const char* name;
        WindowDisplayMode mode;
        CGSize area, window;
        std::optional<CGSize> expected;
    };
    const std::vector<Case> cases = {
        {"wide window fits the width", WindowDisplayMode::fitTopLeft, {250, 250}, {1600, 900}, CGSize{250, 140.625}},
        {"top right fits the same", WindowDisplayMode::fitTopRight, {250, 250}, {1600, 900}, CGSize{250, 140.625}},
        {"tall window fits the height", WindowDisplayMode::fitCenter, {250, 250}, {400, 800}, CGSize{125, 250}},
        {"same aspect fills the area", WindowDisplayMode::fitCenter, {200, 100}, {400, 200}, CGSize{200, 100}},
        {"fill takes the area", WindowDisplayMode::fill, {250, 250}, {1600, 900}, CGSize{250, 250}},
        {"stretch takes the area", WindowDisplayMode::stretch, {250, 180}, {1600, 900}, CGSize{250, 180}},
        {"area of zero width", WindowDisplayMode::stretch, {0, 250}, {1600, 900}, std::nullopt},
        {"window of no size", WindowDisplayMode::fitTopLeft, {250, 250}, {0, 0}, std::nullopt},
        {"negative window", WindowDisplayMode::fill, {250, 250}, {-10, 900}, std::nullopt},
        {"area not finite", WindowDisplayMode::fitTopLeft, {NAN, 250}, {1600, 900}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto size = Shot::targetSize(c.mode, c.area, c.window);
        ASSERT_EQ(size.has_value(), c.expected.has_value());
        if (size) {
            EXPECT_EQ(*size, *c.expected);
        }
    }
}

TEST(WindowScreenshot, CentreCropCutsTheLongerSide) {
    auto wide = CGImage::make(sim::Bitmap::make(3200, 1800));
    auto tall = CGImage::make(sim::Bitmap::make(100, 400));
    struct Case {
        const char* name;
        CGImageRef image;
        double ratio;
        int width, height;  // 0: nothing
        CGPoint origin;     // of the crop in the image, read through a marked pixel
    };
    const std::vector<Case> cases = {
        {"square of a wide capture", wide, 1, 1800, 1800, {700, 0}},
        {"square of a tall capture", tall, 1, 100, 100, {0, 150}},
        {"wider ratio of a tall capture", tall, 2, 100, 50, {0, 175}},
        {"same ratio keeps all", wide, 16.0 / 9, 3200, 1800, {0, 0}},
        {"ratio zero", wide, 0, 0, 0, {}},
        {"negative ratio", wide, -1, 0, 0, {}},
        {"no image", nullptr, 1, 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto crop = Shot::cropToRatio(c.image, c.ratio);
        ASSERT_EQ(static_cast<bool>(crop), c.width > 0);
        if (!crop) continue;
        EXPECT_EQ(crop->width(), c.width);
        EXPECT_EQ(crop->height(), c.height);
        EXPECT_TRUE(crop->sharesPixelsWith(*c.image));
        // The crop's first pixel is the image's pixel at the crop's origin.
        EXPECT_EQ(c.image->cropping(CGRect::make(c.origin.x, c.origin.y, 1, 1))->pixelWord(0, 0), crop->pixelWord(0, 0));
    }
}

namespace {
class WindowScreenshotCapture : public test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        machine().setScreens({sim::Screen{1, CGRect::make(0, 0, 1920, 1080), CGRect::make(0, 0, 1920, 1055), true, 2.0}});
        sim::Window w;
        w.ownerPid = addApplication("com.example.Editor");
        w.frame = CGRect::make(20, 40, 1600, 900);
        number_ = machine().windowServer().addWindow(w);
    }
    // Runs one capture to its completion on the main thread.
    NSImageRef capture(WindowDisplayMode mode, CGSize target, double scale, std::uint32_t number) {
        bool done = false, onMain = false;
        NSImageRef result;
        auto mainThread = std::this_thread::get_id();
        Shot::capture([number] { return number; }, mode, target, scale, [&](const NSImageRef& image) {
            done = true;
            onMain = std::this_thread::get_id() == mainThread;
            result = image;
        });
        EXPECT_FALSE(done);  // the capture is never run on the caller's thread
        EXPECT_TRUE(runUntil([&] { return done; }));
        EXPECT_TRUE(onMain);
        return result;
    }
    std::uint32_t number_ = 0;
};
}  // namespace

TEST_F(WindowScreenshotCapture, PicturesArriveDrawnAtTheSizeTheyShowAt) {
    // What the process drew at the Retina screen's scale: red, green and blue thirds from the left.
    auto drawn = sim::Bitmap::make(3200, 1800);
    for (int y = 0; y < 1800; ++y)
        for (int x = 0; x < 3200; ++x) drawn->row(y)[x] = x < 1067 ? sim::OpaquePixel(255, 0, 0) : x < 2133 ? sim::OpaquePixel(0, 255, 0) : sim::OpaquePixel(0, 0, 255);
    ASSERT_TRUE(machine().windowServer().setPicture(number_, drawn));
    const RGBA8 red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255};
    struct Case {
        const char* name;
        WindowDisplayMode mode;
        CGSize target;
        double scale;
        int pixelWidth, pixelHeight;
        RGBA8 left, right;  // at the picture's left and right edges, half way down
    };
    const std::vector<Case> cases = {
        {"fitted", WindowDisplayMode::fitTopLeft, {250, 140.625}, 1, 250, 141, red, blue},
        {"filled: the middle square of the capture", WindowDisplayMode::fill, {250, 250}, 1, 250, 250, red, blue},
        {"stretched: the whole capture", WindowDisplayMode::stretch, {250, 250}, 1, 250, 250, red, blue},
        {"for an area drawn at twice its points", WindowDisplayMode::fill, {250, 250}, 2, 500, 500, red, blue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = capture(c.mode, c.target, c.scale, number_);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), c.target);
        ASSERT_EQ(image->representations().size(), 1u);
        auto pixels = image->CGImageForProposedRect(nullptr);
        ASSERT_TRUE(pixels);
        EXPECT_EQ(pixels->width(), c.pixelWidth);
        EXPECT_EQ(pixels->height(), c.pixelHeight);
        // Only the shown pixels are kept: the capture itself is let go.
        EXPECT_TRUE(pixels->holdsPixels());
        EXPECT_NE(pixels->bitmap(), drawn);
        EXPECT_EQ(pixels->pixel(1, c.pixelHeight / 2), c.left);
        EXPECT_EQ(pixels->pixel(c.pixelWidth / 2, c.pixelHeight / 2), green);
        EXPECT_EQ(pixels->pixel(c.pixelWidth - 2, c.pixelHeight / 2), c.right);
    }
    // The fill's square is the capture's middle: its left edge lies at a third of the way in.
    auto filled = capture(WindowDisplayMode::fill, {180, 180}, 1, number_)->CGImageForProposedRect(nullptr);
    EXPECT_EQ(filled->pixel(static_cast<int>(180 * (1067.0 - 700) / 1800) - 2, 90), red);
    EXPECT_EQ(filled->pixel(static_cast<int>(180 * (1067.0 - 700) / 1800) + 2, 90), green);
}

TEST_F(WindowScreenshotCapture, AWindowThatIsGoneCompletesWithNothing) {
    EXPECT_FALSE(capture(WindowDisplayMode::fitTopLeft, {250, 140}, 1, 0));
    machine().windowServer().removeWindow(number_);
    EXPECT_FALSE(capture(WindowDisplayMode::fill, {250, 250}, 1, number_));
}
