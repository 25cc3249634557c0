#include "SystemConfiguration/SCDynamicStore.h"

#include "Sim/Machine.h"
#include "SystemConfiguration/UserDatabase.h"

namespace mac {

std::optional<std::string> SCDynamicStoreCopyConsoleUser(SCDynamicStoreRef, std::uint32_t* uid, std::uint32_t* gid) {
    auto name = sim::Machine::shared().consoleUser();
    if (!name) return std::nullopt;
    if (auto entry = getpwnam(*name)) {
        if (uid) *uid = entry->uid;
        if (gid) *gid = entry->gid;
    }
    return name;
}

}  // namespace mac
