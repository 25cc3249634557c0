#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace mac {

enum class DispatchQoS { background, utility, default_, userInitiated, userInteractive, unspecified };

// A block that can be cancelled before it runs.
class DispatchWorkItem {
public:
    static std::shared_ptr<DispatchWorkItem> make(std::function<void()> block);
    void perform();
    void cancel() { cancelled_ = true; }
    bool isCancelled() const { return cancelled_; }

private:
    explicit DispatchWorkItem(std::function<void()> block) : block_(std::move(block)) {}
    std::function<void()> block_;
    std::atomic<bool> cancelled_{false};
};

// The main queue, the global queues and serial queues.
//
// The main queue hands its blocks to the main run loop, which runs them on the main thread in every
// mode, in the order they were sent; asyncAfter runs a block at its deadline on the platform clock
// (virtual time in tests: it fires when the loop's clock reaches it).
//
// The global queues are one small pool of real threads shared by every quality-of-service class: a
// block runs concurrently with the main thread, and counts as the main loop's outside work until it
// finishes (RunLoop.h), so a test's runFor or runUntil waits for its hand-back. Delayed work for a
// global queue waits on the main loop's clock, then runs on the pool: in virtual time it fires when
// the main loop's clock reaches its deadline, never on its own.
//
// A serial queue runs its blocks on the same pool, one at a time and in the order they came.
class DispatchQueue {
public:
    static DispatchQueue& main();
    static DispatchQueue& global(DispatchQoS qos = DispatchQoS::default_);
    // A serial queue: its blocks run one at a time, in the order they came, on the global pool.
    static std::shared_ptr<DispatchQueue> make(std::string label);

    bool isMain() const { return isMain_; }
    const std::string& label() const { return label_; }
    // The main queue: on the main thread; a serial queue: inside one of its blocks. A global
    // queue never claims the thread.
    bool isCurrent() const;

    void async(std::function<void()> block);
    void async(const std::shared_ptr<DispatchWorkItem>& item);
    void asyncAfter(double delaySeconds, std::function<void()> block);
    void asyncAfter(double delaySeconds, const std::shared_ptr<DispatchWorkItem>& item);
    // Runs the block on the queue and waits for it. On the main queue from the main thread it runs
    // inline; from another thread it waits until the main loop runs it.
    void sync(const std::function<void()>& block);

private:
    struct Serial;
    DispatchQueue(std::string label, bool isMain) : label_(std::move(label)), isMain_(isMain) {}
    std::string label_;
    bool isMain_;
    std::shared_ptr<Serial> serial_;
};

// Waits until every block queued on the global queues so far has finished (for tests and shutdown).
void DispatchGlobalDrain();

}  // namespace mac
