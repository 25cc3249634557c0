#include "ApplicationServices/AXWindowList.h"

#include "Sim/Machine.h"

namespace mac::ax {

std::vector<sim::Window> listedWindows(std::int32_t pid) {
    auto& server = sim::Machine::shared().windowServer();
    std::uint64_t space = server.activeSpace();
    std::vector<sim::Window> listed;
    for (auto& w : server.windows(pid))
        if (w.minimized || (w.onScreen && w.space == space)) listed.push_back(std::move(w));
    return listed;
}

std::optional<std::uint32_t> focusedWindow(std::int32_t pid) {
    for (const auto& w : listedWindows(pid))
        if (!w.minimized) return w.number;
    return std::nullopt;
}

}  // namespace mac::ax
