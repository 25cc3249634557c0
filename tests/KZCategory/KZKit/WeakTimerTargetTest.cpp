#include "KZKit/WeakTimerTarget.h"

#include "Dispatch/Clock.h"
#include "Dispatch/RunLoop.h"
#include "Foundation/NSNotificationCenter.h"
#include "KZKit/Async.h"
#include "Testing/MachineTest.h"

using namespace mac;

class WeakTimerTargetTest : public mac::test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        start_ = Clock::monotonic();
    }
    double now() const { return Clock::monotonic() - start_; }
    // A scheduled timer made through Async::timer that records when its handler ran.
    std::shared_ptr<Timer> scheduled(double interval, const ObjectRef& target, bool repeats = true) {
        auto timer = kz::Async::timer(interval, target, "info", repeats, [this](const std::shared_ptr<Timer>& t) {
            EXPECT_EQ(t->userInfo(), Value("info"));
            firings.push_back(now());
        });
        RunLoop::main().addTimer(timer, RunLoopDefaultMode);
        return timer;
    }

    double start_ = 0;
    std::vector<double> firings;
};

TEST_F(WeakTimerTargetTest, TimerIsMadeUnscheduledAndDrivesItsHandlerWhileTheTargetLives) {
    auto owner = NSObject::make();
    auto timer = kz::Async::timer(1.0, owner, Value(), false, [this](const std::shared_ptr<Timer>&) { firings.push_back(now()); });
    runFor(3);
    EXPECT_TRUE(firings.empty());  // nobody scheduled it
    EXPECT_TRUE(timer->userInfo().isNull());

    auto repeating = scheduled(1.0, owner);
    runFor(3.5);
    EXPECT_EQ(firings.size(), 3u);
    EXPECT_TRUE(repeating->isValid());
    testing::internal::CaptureStdout();
    timer->invalidate();  // unscheduled timers, too, keep their target object until invalidated
    repeating->invalidate();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "timer deinit\ntimer deinit\n");
}

TEST_F(WeakTimerTargetTest, ANonRepeatingTimerFiresOnceThenIsInvalid) {
    auto owner = NSObject::make();
    auto timer = scheduled(1.0, owner, false);
    EXPECT_FALSE(timer->repeats());
    runFor(0.9);
    EXPECT_TRUE(firings.empty());
    testing::internal::CaptureStdout();
    runFor(5);
    EXPECT_EQ(firings, std::vector<double>{1.0});
    EXPECT_FALSE(timer->isValid());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "timer deinit\n");  // its target object goes with the firing
}

TEST_F(WeakTimerTargetTest, FiringAfterTheTargetIsGoneStopsTheTimerAndReleasesTheTargetOnce) {
    auto owner = NSObject::make();
    std::weak_ptr<Timer> timer = scheduled(1.0, owner);
    runFor(1.5);
    ASSERT_EQ(firings.size(), 1u);

    testing::internal::CaptureStdout();
    owner.reset();
    runFor(0.4);
    std::string beforeFiring = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    runFor(5);
    std::string afterFiring = testing::internal::GetCapturedStdout();

    EXPECT_EQ(beforeFiring, "");  // the pair lives until the next firing
    EXPECT_EQ(afterFiring, "timer deinit\n");
    EXPECT_EQ(firings.size(), 1u);
    EXPECT_TRUE(timer.expired());
}

TEST_F(WeakTimerTargetTest, AWakePushesTheNextFiringToTwoSecondsPlusTheInterval) {
    auto owner = NSObject::make();
    auto timer = scheduled(5.0, owner);
    runFor(1.0);
    machine().systemDidWake();
    runFor(13.5);
    ASSERT_EQ(firings.size(), 2u);
    EXPECT_NEAR(firings[0], 1.0 + 2.0 + 5.0, 1e-6);
    EXPECT_NEAR(firings[1], 13.0, 1e-6);
    testing::internal::CaptureStdout();
    timer->invalidate();
    testing::internal::GetCapturedStdout();
}

TEST_F(WeakTimerTargetTest, DestroyingTheTargetObjectRemovesItsWakeRegistration) {
    auto center = NSNotificationCenter::workspaceCenter();
    testing::internal::CaptureStdout();
    {
        auto target = kz::WeakTimerTarget::make();
        ASSERT_TRUE(target->observer());
        EXPECT_EQ(center->registrationCount(target->observer().get()), 1u);
        auto token = target->observer();
        target.reset();
        EXPECT_EQ(center->registrationCount(token.get()), 0u);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "timer deinit\n");
    machine().systemDidWake();
    runFor(3);  // nothing left to re-arm, and nothing breaks
}
