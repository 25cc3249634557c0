/*
 * Keeps a process-wide set of granted permissions behind a mutex. The singleton registers its
 * reset with the machine, so each machine reset revokes every grant.
 */
#include "Sim/Permissions.h"

#include "Sim/Machine.h"

namespace mac::sim {

Permissions& Permissions::shared() {
    // Never deleted, so the `this` captured by the reset handler stays valid.
    static Permissions* permissions = new Permissions();
    return *permissions;
}

Permissions::Permissions() { Machine::shared().addResetHandler([this] { reset(); }); }

void Permissions::reset() {
    std::lock_guard lock(mutex_);
    granted_.clear();
}

bool Permissions::isGranted(Kind kind) const {
    std::lock_guard lock(mutex_);
    return granted_.count(kind) > 0;
}

void Permissions::setGranted(Kind kind, bool granted) {
    std::lock_guard lock(mutex_);
    if (granted)
        granted_.insert(kind);
    else
        granted_.erase(kind);
}

}  // namespace mac::sim
