#include "Sim/ResponseCost.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "Sim/Machine.h"

namespace mac::sim {

namespace {
// Sleeping overshoots by tens of microseconds on Linux: the last stretch is waited out by spinning,
// so a cost of a fraction of a millisecond is what the caller really pays.
constexpr std::chrono::microseconds kSpinStretch{80};
}  // namespace

ResponseCost& ResponseCost::shared() {
    static ResponseCost* costs = new ResponseCost();
    return *costs;
}

ResponseCost::ResponseCost() { Machine::shared().addResetHandler([this] { reset(); }); }

void ResponseCost::reset() {
    for (auto& cost : costs_) cost.store(0, std::memory_order_relaxed);
}

void ResponseCost::set(Kind kind, double seconds) {
    costs_[static_cast<int>(kind)].store(std::isfinite(seconds) && seconds > 0 ? seconds : 0, std::memory_order_relaxed);
}

void ResponseCost::spend(Kind kind) const {
    double seconds = get(kind);
    if (seconds <= 0) return;
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    if (deadline - Clock::now() > kSpinStretch) std::this_thread::sleep_until(deadline - kSpinStretch);
    while (Clock::now() < deadline) {
    }
}

}  // namespace mac::sim
