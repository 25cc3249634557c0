#include "Foundation/NSDistributedNotificationCenter.h"

#include "Foundation/DistributedTransport.h"
#include "ObjC/SharedInstance.h"

namespace mac {

MAC_OBJECT_IMPL(NSDistributedNotificationCenter, NSNotificationCenter)

std::shared_ptr<NSDistributedNotificationCenter> NSDistributedNotificationCenter::defaultCenter() {
    static const SharedInstance<NSDistributedNotificationCenter> instance([] {
        auto made = alloc<NSDistributedNotificationCenter>();
        std::weak_ptr<NSDistributedNotificationCenter> weak = made;
        made->listener_ = DistributedTransport::shared().addListener(
            [weak](const DistributedMessage& message) {
                if (auto c = weak.lock()) c->receive(message);
            },
            [weak](const std::string& name, const std::optional<std::string>&) {
                auto c = weak.lock();
                return c && c->takes(name);
            });
        return made;
    });
    return instance.get();
}

NSDistributedNotificationCenter::~NSDistributedNotificationCenter() { DistributedTransport::shared().removeListener(listener_); }

void NSDistributedNotificationCenter::addObserver(const ObjectRef& observer, const SEL& selector,
                                                  const std::optional<std::string>& name, NSNotificationSuspensionBehavior) {
    // This process is never suspended, so every suspension behaviour comes down to immediate delivery.
    addObserver(observer, selector, name, ObjectRef());
}

void NSDistributedNotificationCenter::addObserver(const ObjectRef& observer, const SEL& selector,
                                                  const std::optional<std::string>& name, const ObjectRef& object) {
    DistributedTransport::shared().startReceiving();
    NSNotificationCenter::addObserver(observer, selector, name, object);
}

ObjectRef NSDistributedNotificationCenter::addObserverForName(const std::optional<std::string>& name, const ObjectRef& object,
                                                              DispatchQueue* queue, NotificationBlock block) {
    DistributedTransport::shared().startReceiving();
    return NSNotificationCenter::addObserverForName(name, object, queue, std::move(block));
}

void NSDistributedNotificationCenter::postNotificationName(const std::string& name, const std::optional<Dictionary>& userInfo,
                                                           bool) {
    // Nothing is ever held back for a suspended receiver, so every post is delivered immediately.
    post(name, nullptr, userInfo);
}

void NSDistributedNotificationCenter::postNotification(const std::shared_ptr<NSNotification>& notification) {
    if (!notification || notification->name().empty()) return;
    const auto& userInfo = notification->userInfo();
    DistributedTransport::shared().post({notification->name(), std::nullopt, userInfo ? Value(*userInfo) : Value(), 0});
}

bool NSDistributedNotificationCenter::takes(const std::string& name) const { return !name.empty() && observes(name); }

void NSDistributedNotificationCenter::receive(const DistributedMessage& message) {
    // Whatever another process sent as user info is read only for a name observed here.
    if (!takes(message.name)) return;
    std::optional<Dictionary> userInfo = message.readUserInfo().dictionaryValue();
    deliver(NSNotification::make(message.name, nullptr, std::move(userInfo)));
}

}  // namespace mac
