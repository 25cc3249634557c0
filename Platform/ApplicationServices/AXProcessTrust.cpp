/*
 * Answers whether Accessibility is granted by asking the simulated machine's shared permission
 * record.
 */
#include "ApplicationServices/AXProcessTrust.h"

#include "Sim/Permissions.h"

namespace mac {

bool AXIsProcessTrusted() { return sim::Permissions::shared().isGranted(sim::Permissions::Kind::accessibility); }

}  // namespace mac
