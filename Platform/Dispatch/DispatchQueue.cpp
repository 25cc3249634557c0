#include "Dispatch/DispatchQueue.h"

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "Dispatch/Clock.h"
#include "Dispatch/RunLoop.h"

namespace mac {

namespace {

// The threads behind the global queues. Work counts as "outside work" for the main run loop until it
// finishes, so a loop in virtual time waits for its hand-back instead of jumping the clock.
class ThreadPool {
public:
    static ThreadPool& shared() {
        static ThreadPool* pool = new ThreadPool(4);  // never destroyed: blocks may still run at exit
        return *pool;
    }

    void submit(std::function<void()> block) {
        std::uint64_t token = RunLoop::main().beginOutsideWork();
        {
            std::lock_guard lock(mutex_);
            queue_.push_back({std::move(block), token});
            ++pending_;
        }
        ready_.notify_one();
    }

    void drain() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [&] { return pending_ == 0; });
    }

private:
    explicit ThreadPool(int threads) {
        for (int i = 0; i < threads; ++i) std::thread([this] { work(); }).detach();
    }

    void work() {
        for (;;) {
            Work work;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [&] { return !queue_.empty(); });
                work = std::move(queue_.front());
                queue_.pop_front();
            }
            work.block();
            work.block = nullptr;
            {
                std::lock_guard lock(mutex_);
                --pending_;
            }
            idle_.notify_all();
            RunLoop::main().endOutsideWork(work.token);
        }
    }

    struct Work {
        std::function<void()> block;
        std::uint64_t token = 0;  // its outside work on the main loop
    };
    std::mutex mutex_;
    std::condition_variable ready_, idle_;
    std::deque<Work> queue_;
    int pending_ = 0;
};

}  // namespace

// The blocks of a serial queue wait here; one pool block at a time runs them in order.
struct DispatchQueue::Serial : std::enable_shared_from_this<Serial> {
    std::mutex mutex;
    std::deque<std::function<void()>> blocks;
    bool draining = false;

    static thread_local const Serial* current;

    void submit(std::function<void()> block) {
        {
            std::lock_guard lock(mutex);
            blocks.push_back(std::move(block));
            if (draining) return;
            draining = true;
        }
        ThreadPool::shared().submit([self = shared_from_this()] { self->drain(); });
    }

    void drain() {
        for (;;) {
            std::function<void()> block;
            {
                std::lock_guard lock(mutex);
                if (blocks.empty()) {
                    draining = false;
                    return;
                }
                block = std::move(blocks.front());
                blocks.pop_front();
            }
            current = this;
            block();
            current = nullptr;
        }
    }
};

thread_local const DispatchQueue::Serial* DispatchQueue::Serial::current = nullptr;

std::shared_ptr<DispatchWorkItem> DispatchWorkItem::make(std::function<void()> block) {
    return std::shared_ptr<DispatchWorkItem>(new DispatchWorkItem(std::move(block)));
}

void DispatchWorkItem::perform() {
    if (!cancelled_ && block_) block_();
}

DispatchQueue& DispatchQueue::main() {
    static DispatchQueue* queue = new DispatchQueue("com.apple.main-thread", true);
    return *queue;
}

DispatchQueue& DispatchQueue::global(DispatchQoS qos) {
    static DispatchQueue* queues[] = {
        new DispatchQueue("com.apple.root.background-qos", false),  new DispatchQueue("com.apple.root.utility-qos", false),
        new DispatchQueue("com.apple.root.default-qos", false),     new DispatchQueue("com.apple.root.user-initiated-qos", false),
        new DispatchQueue("com.apple.root.user-interactive-qos", false), new DispatchQueue("com.apple.root.default-qos", false),
    };
    return *queues[static_cast<int>(qos)];
}

std::shared_ptr<DispatchQueue> DispatchQueue::make(std::string label) {
    std::shared_ptr<DispatchQueue> queue(new DispatchQueue(std::move(label), false));
    queue->serial_ = std::make_shared<Serial>();
    return queue;
}

bool DispatchQueue::isCurrent() const {
    if (isMain_) return RunLoop::isMainThread();
    return serial_ && Serial::current == serial_.get();
}

void DispatchQueue::async(std::function<void()> block) {
    if (isMain_)
        RunLoop::main().perform(std::move(block));
    else if (serial_)
        serial_->submit(std::move(block));
    else
        ThreadPool::shared().submit(std::move(block));
}

void DispatchQueue::async(const std::shared_ptr<DispatchWorkItem>& item) {
    async([item] { item->perform(); });
}

void DispatchQueue::asyncAfter(double delaySeconds, std::function<void()> block) {
    double deadline = Clock::monotonic() + std::max(0.0, delaySeconds);
    if (isMain_) {
        RunLoop::main().performAt(deadline, std::move(block));
    } else {
        // The delay follows the platform clock (virtual in tests); the block itself runs on the pool.
        RunLoop::main().performAt(deadline, [serial = serial_, block = std::move(block)]() mutable {
            if (serial)
                serial->submit(std::move(block));
            else
                ThreadPool::shared().submit(std::move(block));
        });
    }
}

void DispatchQueue::asyncAfter(double delaySeconds, const std::shared_ptr<DispatchWorkItem>& item) {
    asyncAfter(delaySeconds, [item] { item->perform(); });
}

void DispatchQueue::sync(const std::function<void()>& block) {
    if (isMain_ && RunLoop::isMainThread()) {
        block();
        return;
    }
    std::promise<void> done;
    async([&] {
        block();
        done.set_value();
    });
    done.get_future().wait();
}

void DispatchGlobalDrain() { ThreadPool::shared().drain(); }

}  // namespace mac
