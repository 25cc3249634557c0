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

// The main queue (blocks run on the main run loop in every mode) and the global queues (a small
// pool of threads shared by every quality-of-service class).
class DispatchQueue {
public:
    static DispatchQueue& main();
    static DispatchQueue& global(DispatchQoS qos = DispatchQoS::default_);

    bool isMain() const { return isMain_; }
    const std::string& label() const { return label_; }

    void async(std::function<void()> block);
    void async(const std::shared_ptr<DispatchWorkItem>& item);
    void asyncAfter(double delaySeconds, std::function<void()> block);
    void asyncAfter(double delaySeconds, const std::shared_ptr<DispatchWorkItem>& item);
    // Runs the block on the queue and waits for it. On the main queue from the main thread it runs inline.
    void sync(const std::function<void()>& block);

private:
    DispatchQueue(std::string label, bool isMain) : label_(std::move(label)), isMain_(isMain) {}
    std::string label_;
    bool isMain_;
};

// Waits until every block queued on the global queues so far has finished (for tests and shutdown).
void DispatchGlobalDrain();

}  // namespace mac
