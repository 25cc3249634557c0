#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "Dispatch/Clock.h"
#include "Dispatch/DispatchQueue.h"
#include "Dispatch/RunLoop.h"
#include "Foundation/Timer.h"
#include "Testing/MachineTest.h"

using namespace mac;

class RunLoopTest : public test::MachineTest {};

TEST_F(RunLoopTest, DelayedBlocksRunInDeadlineOrderInVirtualTime) {
    std::vector<std::pair<int, double>> ran;
    double start = Clock::monotonic();
    DispatchQueue::main().asyncAfter(0.5, [&] { ran.push_back({2, Clock::monotonic() - start}); });
    DispatchQueue::main().asyncAfter(0.05, [&] { ran.push_back({1, Clock::monotonic() - start}); });
    DispatchQueue::main().async([&] { ran.push_back({0, Clock::monotonic() - start}); });
    runFor(0.4);
    ASSERT_EQ(ran.size(), 2u);
    runFor(1);
    ASSERT_EQ(ran.size(), 3u);
    EXPECT_EQ(ran[0].first, 0);
    EXPECT_NEAR(ran[1].second, 0.05, 1e-9);
    EXPECT_NEAR(ran[2].second, 0.5, 1e-9);
}

TEST_F(RunLoopTest, CancelledWorkItemNeverRuns) {
    bool ran = false;
    auto item = DispatchWorkItem::make([&] { ran = true; });
    DispatchQueue::main().asyncAfter(0.1, item);
    item->cancel();
    runFor(1);
    EXPECT_FALSE(ran);
}

TEST_F(RunLoopTest, RepeatingTimerKeepsItsGridAndStopsWhenInvalidated) {
    std::vector<double> fires;
    double start = Clock::monotonic();
    auto timer = Timer::scheduledTimer(5, true, [&](const std::shared_ptr<Timer>& t) {
        fires.push_back(Clock::monotonic() - start);
        if (fires.size() == 3) t->invalidate();
    });
    runFor(30);
    EXPECT_EQ(fires, (std::vector<double>{5, 10, 15}));
    EXPECT_FALSE(timer->isValid());
}

TEST_F(RunLoopTest, TimerInAnotherModeWaitsForThatMode) {
    int fired = 0;
    auto timer = Timer::make(1, false, [&](const std::shared_ptr<Timer>&) { ++fired; });
    RunLoop::main().addTimer(timer, ModalPanelRunLoopMode);
    runFor(2);
    EXPECT_EQ(fired, 0);
    RunLoop::main().runFor(0.1, ModalPanelRunLoopMode);
    EXPECT_EQ(fired, 1);
}

TEST_F(RunLoopTest, GlobalWorkHandsBackOnTheMainQueue) {
    std::atomic<bool> onMain{true};
    bool handedBack = false;
    DispatchQueue::global().async([&] {
        onMain = RunLoop::isMainThread();
        DispatchQueue::main().async([&] { handedBack = RunLoop::isMainThread(); });
    });
    EXPECT_TRUE(runUntil([&] { return handedBack; }));
    EXPECT_FALSE(onMain);
}

TEST_F(RunLoopTest, VirtualTimeWaitsForOutsideWorkOnlyWithinItsPatience) {
    double start = Clock::monotonic();
    // Work that hands back lands at the virtual moment it was started.
    std::optional<double> landed;
    DispatchQueue::global().async([&] { DispatchQueue::main().async([&] { landed = Clock::monotonic() - start; }); });
    DispatchQueue::main().asyncAfter(0.5, [] {});
    runFor(1);
    EXPECT_EQ(landed, 0.0);
    // Work that never ends holds the clock no longer than the patience.
    double patience = RunLoop::outsideWorkPatience();
    RunLoop::setOutsideWorkPatience(0.2);
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    DispatchQueue::global().async([&] {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return release; });
    });
    bool due = false;
    DispatchQueue::main().asyncAfter(0.5, [&] { due = true; });
    runFor(1);
    EXPECT_TRUE(due);
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
    DispatchGlobalDrain();
    RunLoop::setOutsideWorkPatience(patience);
}

TEST_F(RunLoopTest, ADeadlineBeyondTheVirtualHorizonIsNeverReached) {
    double start = Clock::monotonic();
    bool far = false, near = false;
    RunLoop::main().performAt(start + 1e300, [&] { far = true; });
    // With nothing else due the loop returns instead of jumping the clock there.
    EXPECT_TRUE(RunLoop::main().runMode(RunLoopDefaultMode, INFINITY));
    EXPECT_FALSE(far);
    EXPECT_EQ(Clock::monotonic(), start);
    // A deadline within reach, however far, is reached.
    RunLoop::main().performAt(start + 1e8, [&] { near = true; });
    RunLoop::main().runMode(RunLoopDefaultMode, INFINITY);
    EXPECT_TRUE(near);
    EXPECT_FALSE(far);
    EXPECT_EQ(Clock::monotonic(), start + 1e8);
}
