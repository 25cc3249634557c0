#include "ApplicationServices/AXProcessTrust.h"

#include "Dispatch/DispatchQueue.h"
#include "Foundation/NSDistributedNotificationCenter.h"
#include "Sim/Permissions.h"

namespace mac {

namespace {
// Wiring, not state: it follows the permissions of every machine, after a reset too.
const int kTrustNoticePoster = sim::Permissions::shared().addObserver(
    [](sim::Permissions::Kind kind, bool) {
        if (kind != sim::Permissions::Kind::accessibility) return;
        DispatchQueue::main().async(
            [] { NSDistributedNotificationCenter::defaultCenter()->postNotificationName(kAXProcessTrustChangedNotification, std::nullopt, true); });
    },
    true);
}  // namespace

bool AXIsProcessTrusted() { return sim::Permissions::shared().isGranted(sim::Permissions::Kind::accessibility); }

}  // namespace mac
