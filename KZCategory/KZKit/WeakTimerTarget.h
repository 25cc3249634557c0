#pragma once

#include <functional>
#include <memory>

#include "Foundation/Timer.h"
#include "ObjC/NSObject.h"

namespace kz {

// The real target of a timer made by Async::timer. The timer holds this object until it is
// invalidated and this object holds the timer; the logical target is held weakly, and the first
// firing after it has gone invalidates the timer, which breaks the cycle.
class WeakTimerTarget : public mac::NSObject {
    MAC_OBJECT(WeakTimerTarget)
public:
    using Handler = std::function<void(const std::shared_ptr<mac::Timer>&)>;
    // The object-runtime method the timer performs, with the firing timer as its argument.
    static inline const mac::SEL fireSelector = "fire:";

    // Registers for the workspace's wake notification.
    static std::shared_ptr<WeakTimerTarget> make();
    ~WeakTimerTarget() override;

    virtual Handler handler() const { return handler_; }
    virtual void setHandler(Handler handler) { handler_ = std::move(handler); }
    virtual std::shared_ptr<mac::Timer> timer() const { return timer_; }
    virtual void setTimer(std::shared_ptr<mac::Timer> timer) { timer_ = std::move(timer); }
    virtual std::shared_ptr<mac::NSObject> target() const { return target_.lock(); }
    virtual void setTarget(const std::shared_ptr<mac::NSObject>& target) { target_ = target; }
    virtual mac::ObjectRef observer() const { return observer_; }
    virtual void setObserver(mac::ObjectRef observer) { observer_ = std::move(observer); }

    virtual void fire(const std::shared_ptr<mac::Timer>& timer);

private:
    WeakTimerTarget() = default;
    // After a wake the timer's schedule is stale; start its interval again once the system settles.
    void rearmAfterWake();

    Handler handler_;
    std::shared_ptr<mac::Timer> timer_;
    std::weak_ptr<mac::NSObject> target_;
    mac::ObjectRef observer_;
};

}  // namespace kz
