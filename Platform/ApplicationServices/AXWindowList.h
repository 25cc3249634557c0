#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Sim/WindowServer.h"

namespace mac::ax {

// The windows Accessibility shows for an application: front to back, those on screen on the active
// Space, plus the minimised ones.
bool isListed(const sim::Window& window, std::uint64_t activeSpace);
std::vector<sim::WindowRef> listedWindows(std::int32_t pid);
// The front one of those that is not minimised: the application's focused and main window.
std::optional<std::uint32_t> focusedWindow(std::int32_t pid);

}  // namespace mac::ax
