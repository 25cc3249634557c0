#pragma once

#include <cstdint>

namespace mac::sim {

class Machine;

inline constexpr const char* kDockBundleIdentifier = "com.apple.dock";
inline constexpr const char* kDockBundlePath = "/System/Library/CoreServices/Dock.app";
inline constexpr const char* kWindowServerName = "Window Server";
// Window levels of the menu bar and the Dock.
inline constexpr std::int64_t kMainMenuWindowLevel = 24;
inline constexpr std::int64_t kDockWindowLevel = 20;

// The processes every Mac runs beside the user's applications, started in this order: the window
// server, which is no application and owns the menu bar's window on every screen, and the Dock, an
// accessory application owning the Dock's window along the bottom of the main screen. Their
// windows show nothing of their own and let the pointer through, so input reaches the
// applications' windows as before.
struct SystemProcesses {
    std::int32_t windowServer = 0;
    std::int32_t dock = 0;
};
SystemProcesses StartSystemProcesses(Machine& machine);

}  // namespace mac::sim
