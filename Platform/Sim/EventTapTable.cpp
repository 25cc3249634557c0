#include "Sim/EventTapTable.h"

#include <algorithm>

#include "Sim/Machine.h"

namespace mac::sim {

EventTapTable& EventTapTable::shared() {
    static EventTapTable* table = new EventTapTable();
    return *table;
}

EventTapTable::EventTapTable() { Machine::shared().addResetHandler([this] { reset(); }); }

void EventTapTable::reset() {
    std::lock_guard lock(mutex_);
    taps_.clear();
    timeouts_ = 0;
}

std::uint64_t EventTapTable::add(EventTap tap) {
    std::lock_guard lock(mutex_);
    tap.id = nextId_++;
    // Head: in front of its location's taps; tail: behind them.
    auto at = std::find_if(taps_.begin(), taps_.end(), [&](const EventTap& t) {
        return tap.headInsert ? t.location >= tap.location : t.location > tap.location;
    });
    taps_.insert(at, tap);
    return tap.id;
}

bool EventTapTable::remove(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    return std::erase_if(taps_, [&](const EventTap& t) { return t.id == id; }) > 0;
}

bool EventTapTable::setEnabled(std::uint64_t id, bool enabled) {
    std::lock_guard lock(mutex_);
    for (auto& t : taps_) {
        if (t.id != id) continue;
        t.enabled = enabled;
        return true;
    }
    return false;
}

std::optional<EventTap> EventTapTable::tap(std::uint64_t id) const {
    std::lock_guard lock(mutex_);
    for (const auto& t : taps_)
        if (t.id == id) return t;
    return std::nullopt;
}

std::vector<EventTap> EventTapTable::taps() const {
    std::lock_guard lock(mutex_);
    return taps_;
}

void EventTapTable::timeOutNextEvents(int count) {
    std::lock_guard lock(mutex_);
    timeouts_ += std::max(0, count);
}

bool EventTapTable::takeTimeout() {
    std::lock_guard lock(mutex_);
    if (timeouts_ == 0) return false;
    --timeouts_;
    return true;
}

}  // namespace mac::sim
