#include "Foundation/NSNotificationCenter.h"

#include <algorithm>

#include "Dispatch/DispatchQueue.h"
#include "Dispatch/RunLoop.h"
#include "ObjC/SharedInstance.h"

namespace mac {

MAC_OBJECT_IMPL(NSNotification, NSObject)
MAC_OBJECT_IMPL(NSNotificationCenter, NSObject)

std::shared_ptr<NSNotification> NSNotification::make(std::string name, ObjectRef object, std::optional<Dictionary> userInfo) {
    return alloc<NSNotification>(std::move(name), std::move(object), std::move(userInfo));
}

std::shared_ptr<NSNotificationCenter> NSNotificationCenter::defaultCenter() {
    static const SharedInstance<NSNotificationCenter> instance(&NSNotificationCenter::make);
    return instance.get();
}

std::shared_ptr<NSNotificationCenter> NSNotificationCenter::workspaceCenter() {
    static const SharedInstance<NSNotificationCenter> instance(&NSNotificationCenter::make);
    return instance.get();
}

void NSNotificationCenter::addObserver(const ObjectRef& observer, const SEL& selector, const std::optional<std::string>& name,
                                       const ObjectRef& object) {
    if (!observer) return;
    std::lock_guard lock(mutex_);
    registrations_.push_back({observer, observer.get(), selector, nullptr, nullptr, nullptr, name, object.get()});
}

ObjectRef NSNotificationCenter::addObserverForName(const std::optional<std::string>& name, const ObjectRef& object,
                                                   DispatchQueue* queue, NotificationBlock block) {
    auto token = NSObject::make();
    std::lock_guard lock(mutex_);
    registrations_.push_back({token, token.get(), {}, token, std::move(block), queue, name, object.get()});
    return token;
}

void NSNotificationCenter::removeObserver(const NSObject* observer) { removeObserver(observer, std::nullopt, nullptr); }

void NSNotificationCenter::removeObserver(const NSObject* observer, const std::optional<std::string>& name, const NSObject* object) {
    std::vector<Registration> removed;  // released outside the lock
    std::lock_guard lock(mutex_);
    auto matches = [&](const Registration& r) {
        return r.identity == observer && (!name || r.name == name) && (!object || r.object == object);
    };
    for (const auto& r : registrations_)
        if (matches(r)) removed.push_back(r);
    registrations_.erase(std::remove_if(registrations_.begin(), registrations_.end(), matches), registrations_.end());
}

void NSNotificationCenter::removeAllRegistrations() {
    std::vector<Registration> removed;
    std::lock_guard lock(mutex_);
    removed.swap(registrations_);
}

void NSNotificationCenter::post(const std::string& name, const ObjectRef& object, std::optional<Dictionary> userInfo) {
    postNotification(NSNotification::make(name, object, std::move(userInfo)));
}

void NSNotificationCenter::postNotification(const std::shared_ptr<NSNotification>& notification) { deliver(notification); }

std::size_t NSNotificationCenter::registrationCount(const NSObject* observer) const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(
        std::count_if(registrations_.begin(), registrations_.end(), [&](const Registration& r) { return r.identity == observer; }));
}

bool NSNotificationCenter::observes(const std::string& name) const {
    std::lock_guard lock(mutex_);
    return std::any_of(registrations_.begin(), registrations_.end(),
                       [&](const Registration& r) { return (!r.name || *r.name == name) && !r.observer.expired(); });
}

void NSNotificationCenter::deliver(const std::shared_ptr<NSNotification>& notification) {
    std::vector<Registration> targets;
    {
        std::lock_guard lock(mutex_);
        registrations_.erase(std::remove_if(registrations_.begin(), registrations_.end(),
                                            [](const Registration& r) { return r.observer.expired(); }),
                             registrations_.end());
        for (const auto& r : registrations_) {
            if (r.name && *r.name != notification->name()) continue;
            if (r.object && r.object != notification->object().get()) continue;
            targets.push_back(r);
        }
    }
    for (const auto& r : targets) {
        if (r.block) {
            bool inline_ = !r.queue || (r.queue->isMain() && RunLoop::isMainThread());
            if (inline_)
                r.block(notification);
            else
                r.queue->async([block = r.block, notification] { block(notification); });
        } else if (auto observer = r.observer.lock()) {
            observer->performSelector(r.selector, Value(std::static_pointer_cast<NSObject>(notification)));
        }
    }
}

}  // namespace mac
