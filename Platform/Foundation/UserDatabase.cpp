#include "Foundation/UserDatabase.h"

#include "Sim/Machine.h"

namespace mac {

namespace {
constexpr std::uint32_t kFirstUserID = 501;
}  // namespace

std::uint32_t ProcessUserID() {
    const auto& machine = sim::Machine::shared();
    auto console = machine.consoleUser();
    auto user = console ? machine.user(*console) : std::nullopt;
    return user ? user->uid : kFirstUserID;
}

std::optional<PasswordEntry> UserRecord(std::uint32_t uid) {
    for (const auto& user : sim::Machine::shared().users())
        if (user.uid == uid) return PasswordEntry{user.name, user.uid, user.home};
    return std::nullopt;
}

}  // namespace mac
