/*
 * Tests animation timing and delivery on a simulated clock. runFor advances time and runs the main
 * loop, so presentation values, delegate stops and change notifications can be checked at known
 * moments. The fixture gives each test a layer, a Stops delegate that records every
 * animationDidStop, and slide(), which builds a transform.translation.x animation reporting to
 * that delegate. A last test checks the colour clamp filter on premultiplied pixels.
 */
#include "QuartzCore/CAAnimation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "CoreImage/CIFilter.h"
#include "Dispatch/RunLoop.h"
#include "QuartzCore/CALayer.h"
#include "Testing/MachineTest.h"

using namespace mac;

namespace {

// Keeps each stop in arrival order with its animation and whether it finished, so tests can count
// and identify callbacks.
class Stops : public CAAnimationDelegate {
public:
    void animationDidStop(const std::shared_ptr<CAAnimation>& animation, bool finished) override { heard.emplace_back(animation, finished); }
    std::vector<std::pair<std::shared_ptr<CAAnimation>, bool>> heard;
};

class CAAnimationTest : public test::MachineTest {
protected:
    // from and to may each be empty. duration defaults to one second, and every animation made
    // here reports to the shared stops delegate.
    std::shared_ptr<CABasicAnimation> slide(std::optional<CGFloat> from, std::optional<CGFloat> to, double duration = 1) {
        auto a = CABasicAnimation::animationWithKeyPath("transform.translation.x");
        a->setFromValue(from);
        a->setToValue(to);
        a->setDuration(duration);
        a->setDelegate(stops);
        return a;
    }
    std::shared_ptr<CALayer> layer = CALayer::make();
    std::shared_ptr<Stops> stops = std::make_shared<Stops>();
};

// A slide from 0 to 100 over 1 s is at 25 after 0.25 s. A forwards fill with removedOnCompletion
// off keeps the end value of 100 after the finish, and removing the animation later sends no
// second stop while the presentation value falls back to the model's 0.
TEST_F(CAAnimationTest, ProgressComesFromTheClockAndTheEndReachesTheDelegateOnce) {
    auto a = slide(0, 100);
    a->setRemovedOnCompletion(false);
    a->setFillMode(kCAFillModeForwards);
    layer->addAnimation(a, "move");
    EXPECT_EQ(layer->presentationValueForKeyPath("transform.translation.x"), 0);
    runFor(0.25);
    EXPECT_NEAR(layer->presentationValueForKeyPath("transform.translation.x"), 25, 1e-9);
    EXPECT_EQ(layer->valueForKeyPath("transform.translation.x"), 0);  // the model stays
    EXPECT_TRUE(stops->heard.empty());
    runFor(0.75);
    ASSERT_EQ(stops->heard.size(), 1u);
    EXPECT_EQ(stops->heard[0].first, a);
    EXPECT_TRUE(stops->heard[0].second);
    EXPECT_EQ(layer->animationForKey("move"), a);  // kept, holding its end
    EXPECT_EQ(layer->presentationValueForKeyPath("transform.translation.x"), 100);
    EXPECT_FALSE(layer->hasRunningAnimations());
    layer->removeAllAnimations();  // already over: no second word
    runFor(1);
    EXPECT_EQ(stops->heard.size(), 1u);
    EXPECT_EQ(layer->presentationValueForKeyPath("transform.translation.x"), 0);
}

// Replacing an animation under the same key stops the old one as unfinished. The callback waits
// for the main loop, which runFor(0) pumps without advancing time.
TEST_F(CAAnimationTest, RemovedOrReplacedAnimationsStopUnfinishedOnTheMainLoop) {
    auto first = slide(0, 10), second = slide(0, 20);
    layer->addAnimation(first, "move");
    runFor(0.5);
    layer->addAnimation(second, "move");  // replaces the first
    EXPECT_TRUE(stops->heard.empty());    // told on the main loop, not inside the call
    runFor(0);
    ASSERT_EQ(stops->heard.size(), 1u);
    EXPECT_EQ(stops->heard[0], std::make_pair(std::shared_ptr<CAAnimation>(first), false));
    layer->removeAnimationForKey("move");
    runFor(2);
    ASSERT_EQ(stops->heard.size(), 2u);
    EXPECT_EQ(stops->heard[1], std::make_pair(std::shared_ptr<CAAnimation>(second), false));
    EXPECT_TRUE(layer->animationKeys().empty());  // removed on completion by default
}

// Over a held value of 40 (model 0), the halfway points follow the from/to/by rules. from 10 by 20
// runs 10→30, so halfway is 20. to 100 by 20 runs 80→100, so 90. from 0 alone runs to the shown
// 40, so 20. to 0 alone starts from the shown 40, so 20. by 10 alone runs 40→50, so 45.
TEST_F(CAAnimationTest, ValuesFollowTheFromToByRulesOverWhatIsShownBeneath) {
    struct Case {
        std::optional<CGFloat> from, to, by;
        CGFloat halfway;
    };
    // Beneath: a held slide to 40 (so "the shown value" is 40, the model 0).
    const std::vector<Case> cases{{0, 100, std::nullopt, 50}, {10, std::nullopt, 20, 20}, {std::nullopt, 100, 20, 90},
                                  {0, std::nullopt, std::nullopt, 20}, {std::nullopt, 0, std::nullopt, 20}, {std::nullopt, std::nullopt, 10, 45}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.halfway);
        // Each case starts clean and lets the held slide reach 40 in 0.01 s before its own
        // animation starts.
        layer->removeAllAnimations();
        auto held = slide(0, 40, 0.01);
        held->setRemovedOnCompletion(false);
        held->setFillMode(kCAFillModeForwards);
        layer->addAnimation(held, "held");
        runFor(0.01);
        auto a = slide(c.from, c.to);
        a->setByValue(c.by);
        layer->addAnimation(a, "");
        runFor(0.5);
        EXPECT_NEAR(layer->presentationValueForKeyPath("transform.translation.x"), c.halfway, 1e-9);
    }
}

// progressAt maps local time to progress, or nullopt where the animation has no effect. With a 2 s
// duration, t = 1 gives 0.5. With repeatCount 2.5 the active length is 5 s, and t = 3 falls 1 s
// into the second run, giving 0.5. At t = 9 the fill holds the final half run at 0.5. A zero
// duration gives a run length of 0.25.
TEST_F(CAAnimationTest, TimingRepeatsAndFills) {
    auto a = slide(0, 1, 2);
    EXPECT_EQ(a->progressAt(-1), std::nullopt);
    EXPECT_EQ(a->progressAt(1), 0.5);
    EXPECT_EQ(a->progressAt(2), std::nullopt);  // removed fill: no effect after the end
    a->setFillMode(kCAFillModeBoth);
    EXPECT_EQ(a->progressAt(-1), 0);
    EXPECT_EQ(a->progressAt(5), 1);
    a->setRepeatCount(2.5f);
    EXPECT_EQ(a->activeLength(), 5);
    EXPECT_EQ(a->progressAt(3), 0.5);
    EXPECT_EQ(a->progressAt(9), 0.5);  // held part-way through the last run
    a->setRepeatCount(HUGE_VALF);
    EXPECT_TRUE(std::isinf(a->activeLength()));
    a->setDuration(0);
    EXPECT_EQ(a->runLength(), 0.25);
    // Ease-in-ease-out is symmetric about the midpoint: it is slower than linear early on and
    // ahead of linear late.
    auto ease = CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut);
    EXPECT_NEAR(ease->valueAt(0.5), 0.5, 1e-6);
    EXPECT_LT(ease->valueAt(0.2), 0.2);
    EXPECT_GT(ease->valueAt(0.8), 0.8);
}

// An animation on a sublayer notifies the root's change handler on each frame, and 0.5 s gives 30
// changes. After the end there is one more change, then none.
TEST_F(CAAnimationTest, ARunningAnimationTellsItsRootOfEveryFrame) {
    auto child = CALayer::make();
    layer->addSublayer(child);
    int changes = 0;
    layer->setChangeHandler([&] { ++changes; });
    child->addAnimation(slide(0, 10), "move");
    changes = 0;
    runFor(0.5);
    EXPECT_EQ(changes, 30);
    runFor(2);  // ended: one change as it goes, then quiet
    int after = changes;
    runFor(1);
    EXPECT_EQ(changes, after);
}

// An unsupported filter name gives null. After setDefaults the maximums are all 1. Clamping white
// with max (1, 0.5, 1, 0.6) gives 255, 128, 255, 153. The half-transparent black gets the 0.2 red
// floor (about 51), and the all-zero pixel stays zero.
TEST(CIFilter, TheColourClampKeepsComponentsWithinItsLimits) {
    EXPECT_FALSE(CIFilter::filterWithName("CIGaussianBlur"));
    auto clamp = CIFilter::filterWithName(kCIColorClamp);
    clamp->setDefaults();
    EXPECT_EQ(clamp->vectorForKey(kCIInputMaxComponentsKey), CIVector(1, 1, 1, 1));
    clamp->setValue(CIVector(0.2, 0, 0, 0), kCIInputMinComponentsKey);
    clamp->setValue(CIVector(1, 0.5, 1, 0.6), kCIInputMaxComponentsKey);
    // Premultiplied: opaque white, half-transparent black, nothing.
    std::uint32_t pixels[3] = {0xffffffffu, 0x80000000u, 0};
    // Three pixels wide and one row high, with the row length in bytes taken from the whole array.
    clamp->filterPixels(pixels, 3, 1, sizeof pixels);
    EXPECT_EQ(RGBA8::fromPremultiplied(pixels[0]), (RGBA8{255, 128, 255, 153}));
    EXPECT_NEAR(RGBA8::fromPremultiplied(pixels[1]).r, 51, 1);  // the red floor, at the pixel's own opacity
    EXPECT_EQ(pixels[2], 0u);
}

}  // namespace
