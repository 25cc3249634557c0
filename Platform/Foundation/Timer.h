#pragma once

#include <functional>
#include <memory>

#include "Dispatch/RunLoop.h"
#include "ObjC/Date.h"
#include "ObjC/NSObject.h"

namespace mac {

// NSTimer: fires on the run loop it was added to, in the modes it was added for. A target/selector
// timer keeps its target until it is invalidated; the selector gets the timer as its argument.
class Timer : public NSObject, public RunLoopTimer {
    MAC_OBJECT(Timer)
public:
    static std::shared_ptr<Timer> make(double interval, const std::shared_ptr<NSObject>& target, const SEL& selector,
                                       Value userInfo, bool repeats);
    static std::shared_ptr<Timer> make(double interval, bool repeats, std::function<void(const std::shared_ptr<Timer>&)> block);
    // Made and added to the main run loop in the default mode.
    static std::shared_ptr<Timer> scheduledTimer(double interval, bool repeats,
                                                 std::function<void(const std::shared_ptr<Timer>&)> block);

    double timeInterval() const { return interval_; }
    bool repeats() const { return repeats_; }
    const Value& userInfo() const { return userInfo_; }
    bool isValid() const override { return valid_; }
    Date fireDate() const;
    void setFireDate(const Date& date);
    // Fires now, outside the schedule (a repeating timer keeps its schedule).
    void fire();
    void invalidate() override;

    // Used by the run loop.
    double nextFireTime() const override { return due_; }
    void fireOnSchedule(double now) override;

private:
    Timer(double interval, bool repeats);
    void performAction();

    double interval_;
    bool repeats_;
    double due_;
    bool valid_ = true;
    Value userInfo_;
    std::shared_ptr<NSObject> target_;
    SEL selector_;
    std::function<void(const std::shared_ptr<Timer>&)> block_;
};

}  // namespace mac
