#include "Dispatch/Clock.h"

#include <atomic>
#include <chrono>
#include <mutex>

namespace mac {

namespace {
std::mutex clockMutex;
bool virtualMode = false;
double virtualMonotonic = 0;
double virtualWallOffset = 0;  // wall = monotonic + offset
}  // namespace

double Clock::monotonic() {
    std::lock_guard lock(clockMutex);
    if (virtualMode) return virtualMonotonic;
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double Clock::wallTime() {
    std::lock_guard lock(clockMutex);
    if (virtualMode) return virtualMonotonic + virtualWallOffset;
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void Clock::useVirtualTime(double wallStart) {
    std::lock_guard lock(clockMutex);
    virtualMode = true;
    virtualMonotonic = 1000.0;
    virtualWallOffset = wallStart - virtualMonotonic;
}

void Clock::useRealTime() {
    std::lock_guard lock(clockMutex);
    virtualMode = false;
}

bool Clock::isVirtual() {
    std::lock_guard lock(clockMutex);
    return virtualMode;
}

void Clock::advance(double seconds) {
    std::lock_guard lock(clockMutex);
    if (virtualMode && seconds > 0) virtualMonotonic += seconds;
}

void Clock::advanceTo(double monotonicTarget) {
    std::lock_guard lock(clockMutex);
    if (virtualMode && monotonicTarget > virtualMonotonic) virtualMonotonic = monotonicTarget;
}

}  // namespace mac
