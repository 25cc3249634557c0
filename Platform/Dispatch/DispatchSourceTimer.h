#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "Dispatch/DispatchQueue.h"

namespace mac {

// A dispatch timer source (DispatchSource.makeTimerSource(queue:)). It is made suspended; once
// resumed it runs its handler on its queue at the scheduled deadline and then every `interval`
// seconds after the previous deadline (a one-shot when the interval is not positive). Deadlines
// follow the platform clock as asyncAfter's do, so in virtual time a source fires when the main
// loop's clock reaches them; the leeway is accepted and not used, as a system may. Cancelling stops
// it for good (a handler already running finishes), and so does dropping the last reference, as
// with a source nobody keeps. Thread-safe.
class DispatchSourceTimer : public std::enable_shared_from_this<DispatchSourceTimer> {
public:
    static std::shared_ptr<DispatchSourceTimer> make(DispatchQueue& queue);
    ~DispatchSourceTimer();

    void schedule(double deadlineFromNowSeconds, double intervalSeconds = 0, double leewaySeconds = 0);
    void setEventHandler(std::function<void()> handler);
    void resume();
    void suspend();
    void cancel();
    bool isCancelled() const;

private:
    explicit DispatchSourceTimer(DispatchQueue& queue) : queue_(queue) {}
    // Arms the next deadline; the caller holds the lock.
    void arm();
    void fire(std::uint64_t generation);

    DispatchQueue& queue_;
    mutable std::mutex mutex_;
    std::function<void()> handler_;
    double deadline_ = -1;  // monotonic; negative: nothing scheduled
    double interval_ = 0;
    bool suspended_ = true;
    bool cancelled_ = false;
    std::uint64_t generation_ = 0;  // the deadline armed now; older ones do nothing
    std::uint64_t armedId_ = 0;     // its run-loop entry
};

}  // namespace mac
