#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Foundation/NSNotificationCenter.h"

namespace mac {

struct DistributedMessage;

enum NSNotificationSuspensionBehavior : std::int64_t {
    NSNotificationSuspensionBehaviorDrop = 1,
    NSNotificationSuspensionBehaviorCoalesce = 2,
    NSNotificationSuspensionBehaviorHold = 3,
    NSNotificationSuspensionBehaviorDeliverImmediately = 4,
};

// The centre shared by every process of the user. Posts travel through the distributed transport
// (the session bus), reach every process including this one, and are delivered on the main thread.
// Only the name and the user info travel: objects stay in the process that posted.
class NSDistributedNotificationCenter : public NSNotificationCenter {
    MAC_OBJECT(NSDistributedNotificationCenter)
public:
    static std::shared_ptr<NSDistributedNotificationCenter> defaultCenter();
    ~NSDistributedNotificationCenter() override;

    void addObserver(const ObjectRef& observer, const SEL& selector, const std::optional<std::string>& name,
                     NSNotificationSuspensionBehavior suspensionBehavior);
    void addObserver(const ObjectRef& observer, const SEL& selector, const std::optional<std::string>& name,
                     const ObjectRef& object) override;
    ObjectRef addObserverForName(const std::optional<std::string>& name, const ObjectRef& object, DispatchQueue* queue,
                                 NotificationBlock block) override;

    void postNotificationName(const std::string& name, const std::optional<Dictionary>& userInfo, bool deliverImmediately);
    // Sends the notification's name and user info to every process; an empty name is not posted.
    void postNotification(const std::shared_ptr<NSNotification>& notification) override;

private:
    NSDistributedNotificationCenter() = default;
    // Whether a notice of this name reaches an observer here (the object does not travel).
    bool takes(const std::string& name) const;
    void receive(const DistributedMessage& message);

    int listener_ = 0;  // of the distributed transport
};

}  // namespace mac
