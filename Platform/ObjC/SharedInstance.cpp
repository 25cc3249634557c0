#include "ObjC/SharedInstance.h"

#include <map>
#include <mutex>

#include "Sim/Machine.h"

namespace mac {

namespace {
// One slot per shared instance. Its own lock is held while the instance is made, so a second
// caller waits for that one, while the table's lock is only held to look up and fill slots: making
// an instance takes locks of its own and may use other shared instances, from any thread, and a
// lock held across all of that would make the order of those locks depend on the order of first use.
struct Slot {
    std::mutex making;
    std::shared_ptr<void> instance;  // guarded by the table's lock
};

struct InstanceTable {
    std::mutex mutex;
    std::map<const void*, std::shared_ptr<Slot>> slots;
};

InstanceTable& table() {
    static InstanceTable* shared = [] {
        auto* r = new InstanceTable();  // never destroyed: shared instances may be asked for at exit
        sim::Machine::shared().addResetHandler(&SharedInstances::clear);
        return r;
    }();
    return *shared;
}

std::shared_ptr<void> instanceIn(InstanceTable& r, Slot& slot) {
    std::lock_guard lock(r.mutex);
    return slot.instance;
}
}  // namespace

std::shared_ptr<void> SharedInstances::get(const void* instance, Make make) {
    InstanceTable& r = table();
    std::shared_ptr<Slot> slot;
    {
        std::lock_guard lock(r.mutex);
        auto& found = r.slots[instance];
        if (!found) found = std::make_shared<Slot>();
        if (found->instance) return found->instance;
        slot = found;
    }
    std::lock_guard making(slot->making);
    if (auto made = instanceIn(r, *slot)) return made;
    auto made = make(instance);
    std::lock_guard lock(r.mutex);
    // A reset meanwhile dropped the slot: this instance serves this caller only.
    slot->instance = made;
    return made;
}

void SharedInstances::clear() {
    std::map<const void*, std::shared_ptr<Slot>> dropped;
    {
        InstanceTable& r = table();
        std::lock_guard lock(r.mutex);
        dropped.swap(r.slots);
    }
}

}  // namespace mac
