#include "SystemConfiguration/UserDatabase.h"

#include "Sim/Machine.h"

namespace mac {

namespace {
// Every account made through the user interface is in the "staff" group.
constexpr std::uint32_t kStaffGroup = 20;

Passwd entry(const sim::User& user) { return {user.name, user.uid, kStaffGroup, user.home}; }
}  // namespace

std::optional<Passwd> getpwnam(const std::string& name) {
    auto user = sim::Machine::shared().user(name);
    if (!user) return std::nullopt;
    return entry(*user);
}

std::optional<Passwd> getpwuid(std::uint32_t uid) {
    for (const auto& user : sim::Machine::shared().users())
        if (user.uid == uid) return entry(user);
    return std::nullopt;
}

}  // namespace mac
