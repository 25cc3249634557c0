#include "Sim/Compositor.h"

#include <gtest/gtest.h>

#include "AppKit/NSWindow.h"
#include "CoreGraphics/CGImage.h"
#include "Sim/Machine.h"
#include "Testing/AppKitTest.h"

using namespace mac;

namespace {
RGBA8 At(const sim::BitmapRef& b, int x, int y) { return RGBA8::fromPremultiplied(b->pixel(x, y)); }
const RGBA8 kDesktop = RGBA8::fromPremultiplied(sim::Compositor::kDesktop);

sim::Window Solid(std::uint32_t rgba, CGRect frame, std::int64_t level = 0) {
    sim::Window w;
    w.frame = frame;
    w.level = level;
    w.source.kind = sim::PictureSource::Kind::solid;
    w.source.color = rgba;
    return w;
}
}  // namespace

class CompositorTest : public test::AppKitTest {
protected:
    sim::WindowServer& server() { return machine().windowServer(); }
    sim::Compositor& compositor() { return machine().compositor(); }
};

TEST_F(CompositorTest, APNGOfAToolWindowShowsItsViewsAtTheirPixels) {
    auto window = makeWindow(CGRect::make(100, 100, 120, 80));
    window->setBackgroundColor(NSColor::whiteColor());
    auto square = NSView::make(CGRect::make(10, 10, 30, 20));
    square->setWantsLayer(true);
    square->layer()->setBackgroundColor(CGColor::sRGB(1, 0, 0));
    window->contentView()->addSubview(square);
    commit();
    auto picture = compositor().renderWindow(server(), static_cast<std::uint32_t>(window->windowNumber()));
    ASSERT_TRUE(picture);
    std::string path = rootFolder() + "/window.png";
    ASSERT_TRUE(picture->writePNGFile(path, 0, 0, picture->width, picture->height));
    auto back = CGImage::makeFromPNGFile(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width(), 120);
    EXPECT_EQ(back->height(), 80);
    // The square lies 10 points from the bottom left (AppKit's space); the PNG counts from the top.
    EXPECT_EQ(back->pixel(20, 80 - 1 - 15), (RGBA8{255, 0, 0, 255}));
    EXPECT_EQ(back->pixel(60, 40), (RGBA8{255, 255, 255, 255}));
    EXPECT_EQ(back->pixel(20, 5), (RGBA8{255, 255, 255, 255}));
}

TEST_F(CompositorTest, ScreensShowWindowsByLevelThenOrderOverTheDesktop) {
    server().addWindow(Solid(0xff0000ff, CGRect::make(0, 0, 100, 100), 3));   // floating, added first
    server().addWindow(Solid(0x00ff00ff, CGRect::make(50, 50, 100, 100)));    // normal, in front of its level
    auto hidden = server().addWindow(Solid(0x0000ffff, CGRect::make(0, 0, 300, 300)));
    server().update(hidden, [](sim::Window& w) { w.onScreen = false; });
    auto screen = compositor().renderScreen(machine(), 0);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->width, 1728);
    EXPECT_EQ(At(screen, 75, 75), (RGBA8{255, 0, 0, 255})) << "the floating window covers the normal one";
    EXPECT_EQ(At(screen, 120, 120), (RGBA8{0, 255, 0, 255}));
    EXPECT_EQ(At(screen, 250, 250), kDesktop);
    EXPECT_FALSE(compositor().renderScreen(machine(), 1));
}

TEST_F(CompositorTest, PicturesAreMadeFromTheirSourceAndSharedWithoutCopies) {
    auto a = server().addWindow(Solid(0x336699ff, CGRect::make(0, 0, 40, 30)));
    auto b = server().addWindow(Solid(0x336699ff, CGRect::make(200, 0, 40, 30)));
    EXPECT_EQ(server().picture(a), server().picture(b));
    EXPECT_EQ(server().picture(a), server().picture(a));
    EXPECT_EQ(compositor().renderWindow(server(), a), server().picture(a)) << "a picture of the frame's size is handed out as it is";
    EXPECT_EQ(At(server().picture(a), 5, 5), (RGBA8{0x33, 0x66, 0x99, 255}));

    sim::Window titled;
    titled.title = "Notes";
    titled.frame = CGRect::make(0, 0, 200, 120);
    auto t1 = server().addWindow(titled), t2 = server().addWindow(titled);
    auto p1 = server().picture(t1), p2 = server().picture(t2);
    ASSERT_TRUE(p1 && p2);
    EXPECT_EQ(p1->bytes, p2->bytes) << "the same title gives the same page";
    RGBA8 bar = At(p1, 2, 2), body = At(p1, 100, 100);
    EXPECT_LT(bar.r + bar.g + bar.b, body.r + body.g + body.b) << "the title bar is darker than the page";

    sim::Window missing;
    missing.source.kind = sim::PictureSource::Kind::file;
    missing.source.file = rootFolder() + "/none.png";
    missing.frame = CGRect::make(500, 500, 50, 50);
    auto m = server().addWindow(missing);
    EXPECT_TRUE(!server().picture(m) || server().picture(m)->isEmpty());
    EXPECT_EQ(At(compositor().renderScreen(machine(), 0), 520, 520), kDesktop) << "an unreadable picture shows nothing";
}

TEST_F(CompositorTest, PicturesFollowTheirWindowsSizeAndAreScaledToTheFrame) {
    auto n = server().addWindow(Solid(0xffffffff, CGRect::make(0, 0, 40, 30)));
    auto before = server().picture(n);
    server().update(n, [](sim::Window& w) { w.frame.size = {80, 60}; });
    EXPECT_NE(server().picture(n), before);
    EXPECT_EQ(server().picture(n)->width, 80);
    // A rendered picture of another size is scaled to the frame.
    auto small = sim::Bitmap::make(2, 2);
    for (int y = 0; y < 2; ++y) std::fill_n(small->row(y), 2, sim::OpaquePixel(0, 0, 255));
    server().setPicture(n, small);
    auto shown = compositor().renderWindow(server(), n);
    EXPECT_EQ(shown->width, 80);
    EXPECT_EQ(At(shown, 40, 30), (RGBA8{0, 0, 255, 255}));
}
