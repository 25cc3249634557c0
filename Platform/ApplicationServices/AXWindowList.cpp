/*
 * Narrows the window server's windows for a process, kept in the server's order, to those
 * Accessibility lists: minimised windows on any Space, plus on-screen windows on the active Space.
 * The focused window is the first listed one that is not minimised.
 */
#include "ApplicationServices/AXWindowList.h"

#include "Sim/Machine.h"

namespace mac::ax {

bool isListed(const sim::Window& w, std::uint64_t activeSpace) { return w.minimized || (w.onScreen && w.space == activeSpace); }

std::vector<sim::WindowRef> listedWindows(std::int32_t pid) {
    auto& server = sim::Machine::shared().windowServer();
    std::uint64_t space = server.activeSpace();
    auto listed = server.windows(pid);
    std::erase_if(listed, [space](const sim::WindowRef& w) { return !isListed(*w, space); });
    return listed;
}

std::optional<std::uint32_t> focusedWindow(std::int32_t pid) {
    for (const auto& w : listedWindows(pid))
        if (!w->minimized) return w->number;
    return std::nullopt;
}

}  // namespace mac::ax
