#include "CoreFoundation/CFNotificationCenter.h"

#include <algorithm>

#include "Foundation/DistributedTransport.h"
#include "Sim/Machine.h"

namespace mac {

CFNotificationCenter& CFNotificationCenter::distributed() {
    static CFNotificationCenter* center = new CFNotificationCenter();  // lives for the whole process
    return *center;
}

CFNotificationCenter::CFNotificationCenter() {
    DistributedTransport::shared().addListener([this](const DistributedMessage& message) { receive(message); },
                                               [this](const std::string& name, const std::optional<std::string>& object) {
                                                   return !matching(name, object).empty();
                                               });
    sim::Machine::shared().addResetHandler([this] {
        std::lock_guard lock(mutex_);
        registrations_.clear();
    });
}

void CFNotificationCenter::addObserver(const void* observer, CFNotificationCallback callback,
                                       const std::optional<std::string>& name, const std::optional<std::string>& object,
                                       CFNotificationSuspensionBehavior) {
    // This process is never suspended (nothing here hides an application from its notices), so every
    // suspension behaviour comes down to immediate delivery.
    if (!callback) return;
    {
        std::lock_guard lock(mutex_);
        registrations_.push_back({nextId_++, observer, std::move(callback), name, object});
    }
    DistributedTransport::shared().startReceiving();
}

void CFNotificationCenter::removeObserver(const void* observer, const std::optional<std::string>& name,
                                          const std::optional<std::string>& object) {
    std::lock_guard lock(mutex_);
    std::erase_if(registrations_, [&](const Registration& r) {
        return r.observer == observer && (!name || r.name == name) && (!object || r.object == object);
    });
}

void CFNotificationCenter::removeEveryObserver(const void* observer) { removeObserver(observer, std::nullopt, std::nullopt); }

void CFNotificationCenter::post(const std::string& name, const std::optional<std::string>& object,
                                const std::optional<Dictionary>& userInfo, CFOptionFlags) {
    // There is one session bus and no suspended receiver, so both options are what always happens.
    if (name.empty()) return;
    DistributedTransport::shared().post({name, object, userInfo ? Value(*userInfo) : Value(), 0});
}

std::size_t CFNotificationCenter::registrationCount(const void* observer, const std::optional<std::string>& name) const {
    std::lock_guard lock(mutex_);
    return std::count_if(registrations_.begin(), registrations_.end(),
                         [&](const Registration& r) { return r.observer == observer && (!name || r.name == name); });
}

bool CFNotificationCenter::isRegistered(std::uint64_t id) const {
    std::lock_guard lock(mutex_);
    return std::any_of(registrations_.begin(), registrations_.end(), [&](const Registration& r) { return r.id == id; });
}

// A nameless notice travels with an empty name.
std::vector<CFNotificationCenter::Registration> CFNotificationCenter::matching(const std::string& travelledName,
                                                                               const std::optional<std::string>& object) const {
    std::optional<std::string> name;
    if (!travelledName.empty()) name = travelledName;
    std::vector<Registration> found;
    std::lock_guard lock(mutex_);
    for (const auto& r : registrations_)
        if ((!r.name || r.name == name) && (!r.object || r.object == object)) found.push_back(r);
    return found;
}

void CFNotificationCenter::receive(const DistributedMessage& message) {
    std::vector<Registration> matched = matching(message.name, message.object);
    // Whatever another process sent as user info is read only for a name observed here.
    if (matched.empty()) return;
    std::optional<std::string> name;
    if (!message.name.empty()) name = message.name;
    std::optional<Dictionary> userInfo = message.readUserInfo().dictionaryValue();
    // A callback may remove later registrations; those are not called any more.
    for (const auto& r : matched)
        if (isRegistered(r.id)) r.callback(this, r.observer, name, message.object, userInfo);
}

CFNotificationCenterRef CFNotificationCenterGetDistributedCenter() { return &CFNotificationCenter::distributed(); }

void CFNotificationCenterAddObserver(CFNotificationCenterRef center, const void* observer, CFNotificationCallback callback,
                                     const std::optional<std::string>& name, const std::optional<std::string>& object,
                                     CFNotificationSuspensionBehavior suspensionBehavior) {
    if (center) center->addObserver(observer, std::move(callback), name, object, suspensionBehavior);
}

void CFNotificationCenterRemoveObserver(CFNotificationCenterRef center, const void* observer,
                                        const std::optional<std::string>& name, const std::optional<std::string>& object) {
    if (center) center->removeObserver(observer, name, object);
}

void CFNotificationCenterRemoveEveryObserver(CFNotificationCenterRef center, const void* observer) {
    if (center) center->removeEveryObserver(observer);
}

void CFNotificationCenterPostNotificationWithOptions(CFNotificationCenterRef center, const std::string& name,
                                                     const std::optional<std::string>& object,
                                                     const std::optional<Dictionary>& userInfo, CFOptionFlags options) {
    if (center) center->post(name, object, userInfo, options);
}

}  // namespace mac
