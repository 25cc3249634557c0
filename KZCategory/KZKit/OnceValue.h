#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "ObjC/SharedInstance.h"

namespace kz {

// A value worked out once, under its own lock, by whichever thread asks first, so the work (a child
// process, a file) runs outside the registry's lock.
template <class T>
class OnceValue {
public:
    T get(const std::function<T()>& compute) {
        std::lock_guard lock(mutex_);
        if (!value_) value_ = compute();
        return *value_;
    }

private:
    std::mutex mutex_;
    std::optional<T> value_;
};

// A process-wide fact worked out once per launch, held as a shared instance: a machine reset (a fresh
// launch) drops it. Declare it as a function-local static:
//   static const OncePerLaunch<bool> value;
//   return value.get([] { ... });
template <class T>
class OncePerLaunch {
public:
    constexpr OncePerLaunch() : instance_([] { return std::make_shared<OnceValue<T>>(); }) {}
    OncePerLaunch(const OncePerLaunch&) = delete;
    OncePerLaunch& operator=(const OncePerLaunch&) = delete;

    T get(const std::function<T()>& compute) const { return instance_.get()->get(compute); }

private:
    mac::SharedInstance<OnceValue<T>> instance_;
};

}  // namespace kz
