#include "Dispatch/DispatchQueue.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "Dispatch/RunLoop.h"
#include "Testing/MachineTest.h"

using namespace mac;

namespace {
class DispatchQueueTest : public test::MachineTest {};
}  // namespace

TEST_F(DispatchQueueTest, ASerialQueueRunsItsBlocksOneAtATimeInOrder) {
    auto queue = DispatchQueue::make("test.serial");
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<int> running{0}, overlapped{0}, onQueue{0};
    constexpr int kBlocks = 200;
    for (int i = 0; i < kBlocks; ++i) {
        queue->async([&, i] {
            if (++running > 1) ++overlapped;
            if (queue->isCurrent() && !RunLoop::isMainThread()) ++onQueue;
            {
                std::lock_guard lock(mutex);
                order.push_back(i);
            }
            --running;
        });
    }
    DispatchGlobalDrain();
    ASSERT_EQ(order.size(), static_cast<std::size_t>(kBlocks));
    for (int i = 0; i < kBlocks; ++i) EXPECT_EQ(order[i], i);
    EXPECT_EQ(overlapped, 0);
    EXPECT_EQ(onQueue, kBlocks);
    EXPECT_FALSE(queue->isCurrent());
    EXPECT_FALSE(DispatchQueue::make("other")->isCurrent());
}

TEST_F(DispatchQueueTest, DelayedBlocksOfASerialQueueFollowThePlatformClock) {
    auto queue = DispatchQueue::make("test.delayed");
    std::atomic<bool> ran{false}, onQueue{false};
    queue->asyncAfter(2.0, [&] {
        onQueue = queue->isCurrent();
        ran = true;
    });
    runFor(1.9);
    DispatchGlobalDrain();
    EXPECT_FALSE(ran);
    runFor(0.2);
    DispatchGlobalDrain();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(onQueue);
}
