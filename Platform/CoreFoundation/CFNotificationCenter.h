#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ObjC/Value.h"

namespace mac {

struct DistributedMessage;
class CFNotificationCenter;
using CFNotificationCenterRef = CFNotificationCenter*;
using CFOptionFlags = std::uint64_t;
using CFIndex = std::int64_t;

enum CFNotificationSuspensionBehavior : CFIndex {
    CFNotificationSuspensionBehaviorDrop = 1,
    CFNotificationSuspensionBehaviorCoalesce = 2,
    CFNotificationSuspensionBehaviorHold = 3,
    CFNotificationSuspensionBehaviorDeliverImmediately = 4,
};

inline constexpr CFOptionFlags kCFNotificationDeliverImmediately = 1;
inline constexpr CFOptionFlags kCFNotificationPostToAllSessions = 2;

// Called on the main thread with the centre, the observer token given at registration, the name
// (absent for a nameless notification), the object and the user info (absent unless a dictionary).
using CFNotificationCallback =
    std::function<void(CFNotificationCenterRef center, const void* observer, const std::optional<std::string>& name,
                       const std::optional<std::string>& object, const std::optional<Dictionary>& userInfo)>;

// The distributed centre of Core Foundation: registrations of observer tokens with callbacks,
// carried by the distributed transport that the Foundation centre shares.
class CFNotificationCenter {
public:
    static CFNotificationCenter& distributed();

    // An absent name or object observes every name or object.
    void addObserver(const void* observer, CFNotificationCallback callback, const std::optional<std::string>& name,
                     const std::optional<std::string>& object, CFNotificationSuspensionBehavior suspensionBehavior);
    // An absent name or object removes the observer's registrations for every name or object.
    void removeObserver(const void* observer, const std::optional<std::string>& name, const std::optional<std::string>& object);
    void removeEveryObserver(const void* observer);
    void post(const std::string& name, const std::optional<std::string>& object, const std::optional<Dictionary>& userInfo,
              CFOptionFlags options);

    // How many registrations the observer token holds for exactly this name (absent: for every name).
    std::size_t registrationCount(const void* observer, const std::optional<std::string>& name) const;

private:
    struct Registration {
        std::uint64_t id;
        const void* observer;
        CFNotificationCallback callback;
        std::optional<std::string> name;
        std::optional<std::string> object;
    };

    CFNotificationCenter();
    std::vector<Registration> matching(const std::string& travelledName, const std::optional<std::string>& object) const;
    void receive(const DistributedMessage& message);
    bool isRegistered(std::uint64_t id) const;

    mutable std::mutex mutex_;
    std::vector<Registration> registrations_;
    std::uint64_t nextId_ = 1;
};

CFNotificationCenterRef CFNotificationCenterGetDistributedCenter();
void CFNotificationCenterAddObserver(CFNotificationCenterRef center, const void* observer, CFNotificationCallback callback,
                                     const std::optional<std::string>& name, const std::optional<std::string>& object,
                                     CFNotificationSuspensionBehavior suspensionBehavior);
void CFNotificationCenterRemoveObserver(CFNotificationCenterRef center, const void* observer,
                                        const std::optional<std::string>& name, const std::optional<std::string>& object);
void CFNotificationCenterRemoveEveryObserver(CFNotificationCenterRef center, const void* observer);
void CFNotificationCenterPostNotificationWithOptions(CFNotificationCenterRef center, const std::string& name,
                                                     const std::optional<std::string>& object,
                                                     const std::optional<Dictionary>& userInfo, CFOptionFlags options);

}  // namespace mac
