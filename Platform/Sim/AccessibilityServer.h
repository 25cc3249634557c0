#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Sim/Geometry.h"

namespace mac::sim {

// A value an injected failure hands back in place of the real one, so a caller meets a value of the
// wrong kind: text where a size belongs, a point where a truth value belongs, ...
using AXSubstitute = std::variant<bool, std::int64_t, double, std::string, CGPoint, CGSize, CGRect>;

// One injected failure of Accessibility calls. Every field that is set must match the call.
struct AXFault {
    enum class Call { any, read, write, action, observe };
    std::optional<std::int32_t> pid;      // the application (all of its elements)
    std::optional<std::uint32_t> window;  // a window and its title-bar buttons
    std::string role;                     // "AXWindow", "AXMenuItem", ...; empty: any element
    std::string name;                     // the attribute, action or notification; empty: any
    Call call = Call::any;
    std::int32_t error = -25204;          // the error code answered (cannot complete)
    std::optional<AXSubstitute> value;    // a read succeeds with this value instead of failing
    std::optional<int> times;             // fails this many matching calls, then is gone; absent: all
};

// One action or attribute change that an application was asked to perform, with its answer.
struct AXActionRecord {
    std::int32_t pid = 0;
    std::uint32_t window = 0;  // the window the element belongs to; 0 for applications and menus
    std::string role;          // of the element ("AXWindow", "AXButton", "AXMenuItem", ...)
    std::string title;         // the element's title at the time (window or menu item), else empty
    std::string name;          // "AXRaise", "AXPress", or the attribute set
    std::string value;         // what was set, as text ("true", "{10, 20}"); empty for actions
    std::int32_t result = 0;   // the error code the call answered
};

// What the machine's Accessibility server knows beyond the windows and menus: failures injected by
// tests and scenarios, applications that do not answer, the messaging timeout, how long the
// minimise and full-screen animations take, and the log of actions performed. A reset clears it.
// Safe from any thread.
class AccessibilityServer {
public:
    static AccessibilityServer& shared();

    void addFault(AXFault fault);
    void clearFaults();
    // The first fault that matches the call, counted down (one used up is removed).
    std::optional<AXFault> takeFault(std::int32_t pid, std::uint32_t window, const std::string& role, const std::string& name, AXFault::Call call);

    // A hung application answers no call: each one waits out the messaging timeout, then fails.
    void setHung(std::int32_t pid, bool hung);
    bool isHung(std::int32_t pid) const;
    // Seconds; macOS waits 6 by default. Per application when set, else the global one.
    double messagingTimeout(std::int32_t pid) const;
    void setMessagingTimeout(std::optional<std::int32_t> pid, double seconds);

    double minimizeDelay() const;
    void setMinimizeDelay(double seconds);
    double fullScreenDelay() const;
    void setFullScreenDelay(double seconds);

    // Every call the tool made of an application's Accessibility (reads, writes, actions, observer
    // registrations and window numbers), answered or not; a reset starts it at 0. Benchmarks read it
    // to tell how many calls a switch costs.
    void countCall() { calls_.fetch_add(1, std::memory_order_relaxed); }
    std::uint64_t callCount() const { return calls_.load(std::memory_order_relaxed); }

    void record(AXActionRecord record);
    std::vector<AXActionRecord> actionLog() const;
    // The log so far, which then starts afresh: a long run reads it as it goes instead of letting it grow.
    std::vector<AXActionRecord> takeActionLog();
    // Hears each action as it is recorded, on the recording thread, outside the lock (the
    // executable's record of what the machine saw). Wiring: a reset keeps it.
    void setActionObserver(std::function<void(const AXActionRecord&)> observer);

private:
    AccessibilityServer();
    void reset();

    mutable std::mutex mutex_;
    std::vector<AXFault> faults_;
    std::map<std::int32_t, bool> hung_;
    double timeout_ = 6;
    std::map<std::int32_t, double> appTimeouts_;
    double minimizeDelay_ = 0.3;
    double fullScreenDelay_ = 0.7;
    std::vector<AXActionRecord> log_;
    std::function<void(const AXActionRecord&)> actionObserver_;
    std::atomic<std::uint64_t> calls_{0};
};

}  // namespace mac::sim
