#include "Dispatch/DispatchSourceTimer.h"

#include <mutex>

#include "Dispatch/Clock.h"
#include "Dispatch/RunLoop.h"
#include "Testing/MachineTest.h"

using namespace mac;

namespace {
// Firings as (virtual seconds since start, whether on the main thread), from whichever thread.
class Firings {
public:
    std::function<void()> handler(double start) {
        return [this, start] {
            std::lock_guard lock(mutex_);
            times_.push_back(Clock::monotonic() - start);
            onMain_ = onMain_ || RunLoop::isMainThread();
        };
    }
    std::vector<double> times() {
        std::lock_guard lock(mutex_);
        return times_;
    }
    bool anyOnMain() {
        std::lock_guard lock(mutex_);
        return onMain_;
    }

private:
    std::mutex mutex_;
    std::vector<double> times_;
    bool onMain_ = false;
};

class DispatchSourceTimerTest : public test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        start_ = Clock::monotonic();
    }
    std::shared_ptr<DispatchSourceTimer> timer(double deadline, double interval) {
        auto source = DispatchSourceTimer::make(DispatchQueue::global());
        source->schedule(deadline, interval, interval);
        source->setEventHandler(firings_.handler(start_));
        return source;
    }
    double start_ = 0;
    Firings firings_;
};
}  // namespace

TEST_F(DispatchSourceTimerTest, FiresOnTheGlobalQueueAtItsDeadlineAndThenEveryInterval) {
    auto source = timer(0, 1);
    runFor(5);
    EXPECT_TRUE(firings_.times().empty()) << "made suspended";
    source->resume();
    runFor(3.5);
    EXPECT_EQ(firings_.times(), (std::vector<double>{5, 6, 7, 8}));
    EXPECT_FALSE(firings_.anyOnMain());

    source->suspend();
    runFor(2);
    EXPECT_EQ(firings_.times().size(), 4u);
    // The deadline missed while suspended fires at once; the grid goes on.
    source->resume();
    runFor(1);
    EXPECT_EQ(firings_.times(), (std::vector<double>{5, 6, 7, 8, 10.5, 11}));
}

TEST_F(DispatchSourceTimerTest, ACancelledOrDroppedSourceFiresNoMore) {
    auto cancelled = timer(0.5, 1);
    auto dropped = timer(0.5, 1);
    cancelled->resume();
    dropped->resume();
    runFor(1);
    EXPECT_EQ(firings_.times(), (std::vector<double>{0.5, 0.5}));
    cancelled->cancel();
    EXPECT_TRUE(cancelled->isCancelled());
    dropped.reset();
    runFor(5);
    EXPECT_EQ(firings_.times().size(), 2u);
    cancelled->resume();
    runFor(2);
    EXPECT_EQ(firings_.times().size(), 2u);
}

TEST_F(DispatchSourceTimerTest, WithoutAnIntervalItFiresOnce) {
    auto source = timer(2, 0);
    source->resume();
    runFor(10);
    EXPECT_EQ(firings_.times(), std::vector<double>{2});
    source->schedule(1, 0);
    runFor(10);
    EXPECT_EQ(firings_.times(), (std::vector<double>{2, 11}));
}
