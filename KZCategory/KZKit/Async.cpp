#include "KZKit/Async.h"

#include "KZKit/WeakTimerTarget.h"

namespace kz {

std::shared_ptr<mac::DispatchWorkItem> Async::after(double delay, std::function<void()> block) {
    auto item = mac::DispatchWorkItem::make(std::move(block));
    mac::DispatchQueue::main().asyncAfter(delay, item);
    return item;
}

mac::DispatchQueue& Async::main(std::function<void()> block) {
    auto& queue = mac::DispatchQueue::main();
    if (block) queue.async(std::move(block));
    return queue;
}

mac::DispatchQueue& Async::global(mac::DispatchQoS qos, std::function<void()> block) {
    auto& queue = mac::DispatchQueue::global(qos);
    if (block) queue.async(std::move(block));
    return queue;
}

void Async::global(mac::DispatchQoS qos, std::function<void()> block, std::function<void()> main) {
    mac::DispatchQueue::global(qos).async([block = std::move(block), main = std::move(main)]() mutable {
        if (block) block();
        if (main) mac::DispatchQueue::main().async(std::move(main));
    });
}

std::function<void()> Async::debounceAction(double interval, std::function<void()> action) {
    auto counter = std::make_shared<std::uint64_t>(0);
    return [interval, counter, action = std::move(action)] {
        std::uint64_t mine = ++*counter;
        mac::DispatchQueue::main().asyncAfter(interval, [counter, action, mine] {
            if (*counter != mine) return;  // a later call took over
            // Reset first, so a call made by the action itself starts a new burst instead of being lost.
            *counter = 0;
            if (action) action();
        });
    };
}

std::function<void()> Async::onceAction(double interval, std::function<void()> action) {
    auto counter = std::make_shared<std::uint64_t>(0);
    return [interval, counter, action = std::move(action)] {
        if (*counter == 0 && action) action();
        std::uint64_t mine = ++*counter;
        mac::DispatchQueue::main().asyncAfter(interval, [counter, mine] {
            if (*counter == mine) *counter = 0;  // a whole quiet interval: open the gate again
        });
    };
}

std::shared_ptr<mac::Timer> Async::timer(double interval, const std::shared_ptr<mac::NSObject>& target, mac::Value userInfo,
                                         bool repeats, std::function<void(const std::shared_ptr<mac::Timer>&)> handler) {
    auto weakTarget = WeakTimerTarget::make();
    weakTarget->setHandler(std::move(handler));
    weakTarget->setTarget(target);
    auto timer = mac::Timer::make(interval, weakTarget, WeakTimerTarget::fireSelector, std::move(userInfo), repeats);
    weakTarget->setTimer(timer);
    return timer;
}

}  // namespace kz
