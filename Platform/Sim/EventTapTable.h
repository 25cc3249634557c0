#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace mac::sim {

// One event tap as the system keeps it. Taps see events in the order of their locations (the HID
// level first, then the session, then the annotated session); within a location a tap inserted at
// the head comes before those already there, one appended at the tail after them.
struct EventTap {
    enum class Location { hid = 0, session = 1, annotatedSession = 2 };
    std::uint64_t id = 0;
    std::int32_t ownerPid = 0;
    Location location = Location::hid;
    bool headInsert = true;
    bool listenOnly = false;
    std::uint64_t eventMask = 0;  // bit n: events of type n
    bool enabled = true;
};

// The system's event taps. A reset removes them all. Safe from any thread.
class EventTapTable {
public:
    static EventTapTable& shared();

    // Assigns the id.
    std::uint64_t add(EventTap tap);
    bool remove(std::uint64_t id);
    bool setEnabled(std::uint64_t id, bool enabled);
    std::optional<EventTap> tap(std::uint64_t id) const;
    // In the order they see events.
    std::vector<EventTap> taps() const;

    // A fault for tests: the next `count` events that reach an enabled tap find it too slow to
    // answer, so the system disables that tap and lets the event pass.
    void timeOutNextEvents(int count = 1);
    // True (and one fewer pending) when the event at hand times out.
    bool takeTimeout();

private:
    EventTapTable();
    void reset();

    mutable std::mutex mutex_;
    std::vector<EventTap> taps_;  // in the order they see events
    std::uint64_t nextId_ = 1;
    int timeouts_ = 0;
};

}  // namespace mac::sim
