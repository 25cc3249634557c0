#include "Dispatch/PacedMainQueue.h"

#include <atomic>
#include <thread>
#include <vector>

#include "Dispatch/RunLoop.h"
#include "Testing/MachineTest.h"

using namespace mac;

namespace {
// Counts the turns of the main loop: the pass observers run at the end of each.
std::atomic<int> turns{0};

class PacedMainQueueTest : public test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        [[maybe_unused]] static const bool counting = [] {
            RunLoop::main().addPassObserver([] { ++turns; });
            return true;
        }();
    }
};
}  // namespace

TEST_F(PacedMainQueueTest, EachTurnRunsTheBlocksThatFitItsBudgetInOrderAndAtLeastOne) {
    struct Case {
        const char* what;
        std::uint64_t budget;
        std::vector<std::uint64_t> costs;
        std::vector<int> turn;  // the turn each block runs in, counted from the first
    };
    const std::vector<Case> cases = {
        {"equal costs fill each turn", 100, {40, 40, 40, 40, 40}, {0, 0, 1, 1, 2}},
        {"a block over the budget runs alone, the rest after it", 100, {250, 10, 0, 90, 1}, {0, 1, 1, 1, 2}},
        {"free blocks all land at once", 100, {0, 0, 0}, {0, 0, 0}},
        {"exactly the budget fits", 100, {50, 50, 50}, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PacedMainQueue queue(c.budget);
        std::vector<int> order, ranIn;
        for (std::size_t i = 0; i < c.costs.size(); ++i)
            queue.async(c.costs[i], [&, i] {
                order.push_back(static_cast<int>(i));
                ranIn.push_back(turns.load());
            });
        EXPECT_TRUE(order.empty()) << "blocks run on the main loop, never inside the sending call";
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return order.size() == c.costs.size(); }, 5));
        for (std::size_t i = 0; i < order.size(); ++i) {
            EXPECT_EQ(order[i], static_cast<int>(i));
            EXPECT_EQ(ranIn[i] - ranIn[0], c.turn[i]) << "block " << i;
        }
    }
}

TEST_F(PacedMainQueueTest, BlocksSentFromOtherThreadsAllRunOnTheMainThread) {
    PacedMainQueue queue(3);
    constexpr int kThreads = 4, kEach = 25;
    std::atomic<int> ran{0}, onMain{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kEach; ++i)
                queue.async(1, [&] {
                    ++ran;
                    onMain += RunLoop::isMainThread();
                });
        });
    for (auto& t : threads) t.join();
    int before = turns;
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return ran == kThreads * kEach; }, 5));
    EXPECT_EQ(onMain, kThreads * kEach);
    EXPECT_GE(turns - before, kThreads * kEach / 3 - 1) << "three a turn";
}

TEST_F(PacedMainQueueTest, AResetOfTheLoopDropsWhatWaitsAndLaterBlocksStillRun) {
    PacedMainQueue queue(1);
    int dropped = 0, later = 0;
    for (int i = 0; i < 3; ++i) queue.async(1, [&] { ++dropped; });
    RunLoop::main().reset();
    queue.async(1, [&] { ++later; });
    RunLoop::main().runFor(0);
    EXPECT_EQ(dropped, 0);
    EXPECT_EQ(later, 1);
}
