#pragma once

#include <cstdint>
#include <unordered_map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ApplicationServices/AXUIElement.h"
#include "Sim/WindowServer.h"

namespace mac {

class AXObserver;

// Turns the machine's changes into Accessibility notices: it keeps what it last saw of the
// applications and windows and, after every change, posts the differences to the observers in the
// fixed order AXObserver.h states. Made with the first observer; follows every machine after that.
// While no observer lives it looks at nothing, so a machine being set up costs it no work; a change
// costs it one look at the records of the applications and windows, which it shares rather than
// copies, and each notice goes only to the observers of its application.
class AXNotifier {
public:
    static AXNotifier& shared();

    void add(const std::shared_ptr<AXObserver>& observer);

private:
    struct AppState {
        bool hidden = false;
        std::optional<std::uint32_t> focused;
    };
    struct Snapshot {
        std::optional<std::int32_t> frontmost;
        std::vector<std::int32_t> order;  // launch order
        std::unordered_map<std::int32_t, AppState> apps;
        std::vector<sim::WindowRef> windows;  // front to back
        std::unordered_map<std::uint32_t, const sim::Window*> byNumber;  // into `windows`
    };
    struct Notice {
        std::int32_t pid;
        AXUIElementRef element;
        std::string name;
    };

    AXNotifier();
    static Snapshot take();
    static std::vector<Notice> differences(const Snapshot& before, const Snapshot& after);
    void changed();
    // The observers still alive, by application; drops those that are gone. Under the lock.
    bool observing();

    std::mutex mutex_;
    Snapshot last_;
    bool looking_ = false;  // last_ is what the machine showed at the last change
    std::unordered_map<std::int32_t, std::vector<std::weak_ptr<AXObserver>>> observers_;
    std::size_t observerCount_ = 0;
    std::size_t sweepAt_ = 64;  // the count at which gone observers are next dropped
};

}  // namespace mac
