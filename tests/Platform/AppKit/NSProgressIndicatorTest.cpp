#include "AppKit/NSProgressIndicator.h"

#include <gtest/gtest.h>

#include "CoreImage/CIFilter.h"
#include "Testing/AppKitTest.h"

using namespace mac;

namespace {

class NSProgressIndicatorTest : public test::AppKitTest {
protected:
    void SetUp() override {
        AppKitTest::SetUp();
        window = makeWindow(CGRect::make(100, 100, 200, 100));
        window->setBackgroundColor(NSColor::whiteColor());
        spinner = NSProgressIndicator::make(CGRect::make(20, 20, 40, 40));
        spinner->setStyle(NSProgressIndicatorStyle::spinning);
        window->contentView()->addSubview(spinner);
    }
    // How much a point of the spinner (its own space) is inked: 255 minus the lightest component.
    int ink(CGPoint p) {
        RGBA8 c = pixel(*window, spinner->convertPointToView(p, nullptr));
        return 255 - std::min({c.r, c.g, c.b});
    }
    std::shared_ptr<NSWindow> window;
    std::shared_ptr<NSProgressIndicator> spinner;
};

TEST_F(NSProgressIndicatorTest, ASpinnerTurnsClockwiseWithTheClockWhileAnimating) {
    spinner->startAnimation();
    commit();
    // The darkest spoke points up at the start and to the right a quarter second on.
    const CGPoint up{20, 35}, right{35, 20};
    int upAtStart = ink(up), rightAtStart = ink(right);
    EXPECT_GT(upAtStart, rightAtStart);
    runFor(0.25);
    EXPECT_GT(ink(right), ink(up));
    EXPECT_NEAR(ink(right), upAtStart, 8);
    runFor(0.75);  // a whole turn
    EXPECT_NEAR(ink(up), upAtStart, 8);

    // Stopped, it stands still (and stays shown unless told otherwise).
    runFor(0.25);
    spinner->stopAnimation();
    commit();
    int stopped = ink(up);
    runFor(0.25);
    EXPECT_EQ(ink(up), stopped);
    EXPECT_EQ(ink(up), upAtStart);
    spinner->setDisplayedWhenStopped(false);
    commit();
    EXPECT_EQ(ink(up), 0);
}

TEST_F(NSProgressIndicatorTest, ContentFiltersTintTheSpokesKeepingTheirOpacity) {
    auto clamp = CIFilter::filterWithName(kCIColorClamp);
    ASSERT_TRUE(clamp);
    clamp->setValue(CIVector(1, 0, 0, 0), kCIInputMinComponentsKey);
    clamp->setValue(CIVector(1, 0, 0, 1), kCIInputMaxComponentsKey);
    spinner->setContentFilters({clamp});
    spinner->startAnimation();
    commit();
    RGBA8 top = pixel(*window, spinner->convertPointToView({20, 35}, nullptr));
    EXPECT_GT(top.r, 240);
    EXPECT_LT(top.g, 30);
    EXPECT_LT(top.b, 30);
    // Where there is no spoke the window's white shows untouched.
    EXPECT_EQ(pixel(*window, spinner->convertPointToView({20, 20}, nullptr)), (RGBA8{255, 255, 255, 255}));
}

TEST_F(NSProgressIndicatorTest, ABarFillsItsShareOfTheTrack) {
    auto bar = NSProgressIndicator::make(CGRect::make(20, 70, 100, 20));
    bar->setIndeterminate(false);
    bar->setDoubleValue(25);
    window->contentView()->addSubview(bar);
    commit();
    auto at = [&](CGFloat x) { return pixel(*window, bar->convertPointToView({x, 10}, nullptr)); };
    EXPECT_GT(at(10).b, 200);
    EXPECT_LT(at(10).r, 60);
    EXPECT_GT(at(60).r, 150);  // the pale track
    bar->setDoubleValue(250);  // kept within the limits
    EXPECT_EQ(bar->doubleValue(), 100);
    commit();
    EXPECT_LT(at(95).r, 60);
}

}  // namespace
