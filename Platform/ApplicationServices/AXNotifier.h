#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ApplicationServices/AXUIElement.h"
#include "Sim/Geometry.h"

namespace mac {

class AXObserver;

// Turns the machine's changes into Accessibility notices: it keeps what it last saw of the
// applications and windows and, after every change, posts the differences to the observers in the
// fixed order AXObserver.h states. Made with the first observer; follows every machine after that.
class AXNotifier {
public:
    static AXNotifier& shared();

    void add(const std::shared_ptr<AXObserver>& observer);

private:
    struct WindowState {
        std::uint32_t number = 0;
        std::int32_t pid = 0;
        std::string title;
        CGRect frame;
        bool minimized = false;
    };
    struct AppState {
        bool hidden = false;
        std::optional<std::uint32_t> focused;
    };
    struct Snapshot {
        std::optional<std::int32_t> frontmost;
        std::vector<std::int32_t> order;  // launch order
        std::map<std::int32_t, AppState> apps;
        std::vector<WindowState> windows;  // front to back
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

    std::mutex mutex_;
    Snapshot last_;
    std::vector<std::weak_ptr<AXObserver>> observers_;
};

}  // namespace mac
