// What any process on the session bus can send: a notice's name (the first line) and its user info
// (the rest), delivered as a received notice is, to both distributed centres. The Foundation centre
// observes one name; the Core Foundation centre observes every name, so it reads every user info.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "CoreFoundation/CFNotificationCenter.h"
#include "Dispatch/RunLoop.h"
#include "Foundation/DistributedTransport.h"
#include "Foundation/NSDistributedNotificationCenter.h"
#include "Foundation/PropertyList.h"
#include "FuzzTarget.h"
#include "Sim/Machine.h"

namespace {

int delivered = 0;

void checkUserInfo(const std::optional<mac::Dictionary>& userInfo) {
    // Whatever arrives is a dictionary no deeper than stored values may be.
    if (userInfo && !mac::PropertyList::serialize(mac::Value(*userInfo))) std::abort();
    ++delivered;
}

void observeOnce() {
    static bool observing = false;
    if (observing) return;
    observing = true;
    // Inside this process only: the fuzzer never reaches a bus.
    mac::sim::Machine::shared().setEnvironmentValue("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    static auto token = mac::NSDistributedNotificationCenter::defaultCenter()->addObserverForName(
        "n", nullptr, nullptr, [](const std::shared_ptr<mac::NSNotification>& n) { checkUserInfo(n->userInfo()); });
    mac::CFNotificationCenter::distributed().addObserver(
        &delivered,
        [](mac::CFNotificationCenterRef, const void*, const std::optional<std::string>&, const std::optional<std::string>&,
           const std::optional<mac::Dictionary>& userInfo) { checkUserInfo(userInfo); },
        std::nullopt, std::nullopt, mac::CFNotificationSuspensionBehaviorDeliverImmediately);
}

}  // namespace

ZORVO_FUZZ_TARGET(DistributedNotice) {
    observeOnce();
    std::string input(reinterpret_cast<const char*>(data), size);
    std::size_t newline = input.find('\n');
    std::string name = input.substr(0, newline);
    std::string userInfo = newline == std::string::npos ? std::string() : input.substr(newline + 1);
    if (name.empty()) return 0;  // a nameless notice is never posted
    int before = delivered;
    mac::DistributedTransport::shared().post({name, std::nullopt, mac::Value(), 0, userInfo});
    mac::RunLoop::main().runUntil([&] { return delivered > before; }, 1);
    return 0;
}
