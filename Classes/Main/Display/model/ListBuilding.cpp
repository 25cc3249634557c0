#include "Main/Display/model/ListBuilding.h"

#include <memory>

#include "Dispatch/DispatchQueue.h"
#include "ObjC/SharedInstance.h"

namespace zorvo {

namespace {
struct Buildings {
    std::uint64_t latest = 0;
    bool underWay = false;
};

std::shared_ptr<Buildings> buildings() {
    static const mac::SharedInstance<Buildings> instance([] { return std::make_shared<Buildings>(); });
    return instance.get();
}
}  // namespace

void ListBuilding::begin() {
    auto state = buildings();
    std::uint64_t building = ++state->latest;
    state->underWay = true;
    // Queued now, it runs at the start of the next pass: after this pass has laid out and drawn.
    mac::DispatchQueue::main().async([state, building] {
        if (state->latest == building) state->underWay = false;
    });
}

std::uint64_t ListBuilding::current() {
    auto state = buildings();
    return state->underWay ? state->latest : 0;
}

}  // namespace zorvo
