#pragma once

#include <atomic>

namespace mac::sim {

// How long the other side takes to answer one call: an application asked through Accessibility, or
// the window server asked for a window's picture. The calling thread waits that long in real time,
// as it would on a slow desktop; benchmarks use it to show the switch under applications that answer
// slowly. Zero (the default, and after every machine reset) costs one atomic read. Safe from any thread.
class ResponseCost {
public:
    enum class Kind { accessibilityCall, windowCapture, count };

    static ResponseCost& shared();

    // Seconds per call; anything not finite or below zero counts as zero.
    void set(Kind kind, double seconds);
    double get(Kind kind) const { return costs_[static_cast<int>(kind)].load(std::memory_order_relaxed); }
    // Waits out the cost of one call of this kind.
    void spend(Kind kind) const;

private:
    ResponseCost();
    void reset();

    std::atomic<double> costs_[static_cast<int>(Kind::count)] = {};
};

}  // namespace mac::sim
