#pragma once

namespace mac {

// The distributed notice the system posts to every process when the Accessibility trust list
// changes, wherever the user changed it (System Settings included), on each process's main queue.
inline constexpr const char* kAXProcessTrustChangedNotification = "com.apple.accessibility.api";

// Whether the user has trusted this process with Accessibility (the machine's permission).
bool AXIsProcessTrusted();

}  // namespace mac
