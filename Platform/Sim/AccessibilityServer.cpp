/*
 * Holds the Accessibility server's extra state behind one mutex: injected faults, hung flags,
 * messaging timeouts, animation delays, and the action log with its observer, plus a call counter
 * kept outside the lock. The single instance is made on first use and registers a machine reset
 * handler that restores every default except the observer. Faults are matched in the order they
 * were added and counted down each time one is taken.
 */
#include "Sim/AccessibilityServer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Sim/Machine.h"

namespace mac::sim {

namespace {
constexpr double kDefaultTimeout = 6, kDefaultMinimizeDelay = 0.3, kDefaultFullScreenDelay = 0.7;

// Negative, NaN and infinite durations become 0; for example -1 gives 0 and 0.25 stays 0.25.
double nonNegative(double seconds) { return std::isfinite(seconds) && seconds > 0 ? seconds : 0; }
}  // namespace

AccessibilityServer& AccessibilityServer::shared() {
    // The instance is never deleted, so the `this` captured by the reset handler stays valid.
    static AccessibilityServer* server = new AccessibilityServer();
    return *server;
}

AccessibilityServer::AccessibilityServer() { Machine::shared().addResetHandler([this] { reset(); }); }

void AccessibilityServer::reset() {
    // The action observer is not cleared here, so wiring set up before a reset keeps working after
    // it.
    std::lock_guard lock(mutex_);
    faults_.clear();
    hung_.clear();
    timeout_ = kDefaultTimeout;
    appTimeouts_.clear();
    minimizeDelay_ = kDefaultMinimizeDelay;
    fullScreenDelay_ = kDefaultFullScreenDelay;
    log_.clear();
    calls_.store(0, std::memory_order_relaxed);
}

void AccessibilityServer::addFault(AXFault fault) {
    std::lock_guard lock(mutex_);
    // A fault with a count of zero or less is dropped instead of stored, where it would still fire
    // once before being erased.
    if (fault.times && *fault.times <= 0) return;
    faults_.push_back(std::move(fault));
}

void AccessibilityServer::clearFaults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

std::optional<AXFault> AccessibilityServer::takeFault(std::int32_t pid, std::uint32_t window, const std::string& role, const std::string& name,
                                                      AXFault::Call call) {
    std::lock_guard lock(mutex_);
    // Unset fields and empty strings match anything, and the first match in insertion order wins,
    // so an earlier, broader fault shadows a later, narrower one.
    auto it = std::find_if(faults_.begin(), faults_.end(), [&](const AXFault& f) {
        return (!f.pid || *f.pid == pid) && (!f.window || *f.window == window) && (f.role.empty() || f.role == role) &&
               (f.name.empty() || f.name == name) && (f.call == AXFault::Call::any || f.call == call);
    });
    if (it == faults_.end()) return std::nullopt;
    // The fault is copied before the count-down so the caller gets it even when it is erased. With
    // times 2, the first call leaves 1 and the second reaches 0 and removes it.
    AXFault fault = *it;
    if (it->times && --*it->times <= 0) faults_.erase(it);
    return fault;
}

void AccessibilityServer::setHung(std::int32_t pid, bool hung) {
    std::lock_guard lock(mutex_);
    hung_[pid] = hung;
}

bool AccessibilityServer::isHung(std::int32_t pid) const {
    std::lock_guard lock(mutex_);
    auto it = hung_.find(pid);
    // A pid never set counts as not hung; setHung(false) keeps an entry that reads false.
    return it != hung_.end() && it->second;
}

double AccessibilityServer::messagingTimeout(std::int32_t pid) const {
    std::lock_guard lock(mutex_);
    auto it = appTimeouts_.find(pid);
    return it != appTimeouts_.end() ? it->second : timeout_;
}

void AccessibilityServer::setMessagingTimeout(std::optional<std::int32_t> pid, double seconds) {
    std::lock_guard lock(mutex_);
    // 0 goes back to the default, as on macOS.
    double value = nonNegative(seconds);
    // For one application, 0 removes its override so messagingTimeout falls back to the global
    // value.
    if (pid) {
        if (value == 0)
            appTimeouts_.erase(*pid);
        else
            appTimeouts_[*pid] = value;
    } else {
        timeout_ = value == 0 ? kDefaultTimeout : value;
    }
}

double AccessibilityServer::minimizeDelay() const {
    std::lock_guard lock(mutex_);
    return minimizeDelay_;
}

void AccessibilityServer::setMinimizeDelay(double seconds) {
    std::lock_guard lock(mutex_);
    // Unlike the timeout, 0 is kept here and means no delay.
    minimizeDelay_ = nonNegative(seconds);
}

double AccessibilityServer::fullScreenDelay() const {
    std::lock_guard lock(mutex_);
    return fullScreenDelay_;
}

void AccessibilityServer::setFullScreenDelay(double seconds) {
    std::lock_guard lock(mutex_);
    fullScreenDelay_ = nonNegative(seconds);
}

void AccessibilityServer::record(AXActionRecord record) {
    std::function<void(const AXActionRecord&)> observer;
    {
        std::lock_guard lock(mutex_);
        log_.push_back(record);
        // The observer is copied under the lock and called after the lock is released, so it may
        // call back into the server without deadlocking.
        observer = actionObserver_;
    }
    if (observer) observer(record);
}

void AccessibilityServer::setActionObserver(std::function<void(const AXActionRecord&)> observer) {
    std::lock_guard lock(mutex_);
    actionObserver_ = std::move(observer);
}

std::vector<AXActionRecord> AccessibilityServer::actionLog() const {
    std::lock_guard lock(mutex_);
    return log_;
}

std::vector<AXActionRecord> AccessibilityServer::takeActionLog() {
    std::lock_guard lock(mutex_);
    // The log is swapped for an empty one under a single lock, so no record is lost or returned
    // twice between reading and clearing.
    return std::exchange(log_, {});
}

}  // namespace mac::sim
