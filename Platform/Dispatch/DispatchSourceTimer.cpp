#include "Dispatch/DispatchSourceTimer.h"

#include <algorithm>
#include <cmath>

#include "Dispatch/Clock.h"
#include "Dispatch/RunLoop.h"

namespace mac {

std::shared_ptr<DispatchSourceTimer> DispatchSourceTimer::make(DispatchQueue& queue) {
    return std::shared_ptr<DispatchSourceTimer>(new DispatchSourceTimer(queue));
}

DispatchSourceTimer::~DispatchSourceTimer() {
    if (armedId_) RunLoop::main().cancel(armedId_);
}

void DispatchSourceTimer::schedule(double deadlineFromNowSeconds, double intervalSeconds, double) {
    std::lock_guard lock(mutex_);
    deadline_ = Clock::monotonic() + std::max(0.0, deadlineFromNowSeconds);
    interval_ = intervalSeconds;
    arm();
}

void DispatchSourceTimer::setEventHandler(std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

void DispatchSourceTimer::resume() {
    std::lock_guard lock(mutex_);
    suspended_ = false;
    arm();
}

void DispatchSourceTimer::suspend() {
    std::lock_guard lock(mutex_);
    suspended_ = true;
    arm();
}

void DispatchSourceTimer::cancel() {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    handler_ = nullptr;
    arm();
}

bool DispatchSourceTimer::isCancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

void DispatchSourceTimer::arm() {
    ++generation_;
    if (armedId_) RunLoop::main().cancel(armedId_);
    armedId_ = 0;
    if (suspended_ || cancelled_ || deadline_ < 0) return;
    std::weak_ptr<DispatchSourceTimer> weak = weak_from_this();
    armedId_ = RunLoop::main().performAt(deadline_, [weak, generation = generation_] {
        if (auto timer = weak.lock()) timer->fire(generation);
    });
}

void DispatchSourceTimer::fire(std::uint64_t generation) {
    std::function<void()> handler;
    {
        std::lock_guard lock(mutex_);
        if (generation != generation_) return;
        armedId_ = 0;
        handler = handler_;
        if (interval_ > 0) {
            // Deadlines missed while the loop was busy fold into this firing, as a dispatch timer's do.
            double missed = std::floor((Clock::monotonic() - deadline_) / interval_);
            deadline_ += interval_ * (std::max(0.0, missed) + 1);
        } else {
            deadline_ = -1;
        }
        arm();
    }
    if (handler) queue_.async(std::move(handler));
}

}  // namespace mac
