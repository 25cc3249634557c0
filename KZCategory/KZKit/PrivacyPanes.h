#pragma once

namespace kz {

// The privacy panes of System Settings the kit sends the user to, as links the workspace opens.
inline constexpr const char* kAccessibilityPane = "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";
inline constexpr const char* kScreenCapturePane = "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture";
inline constexpr const char* kFullDiskAccessPane = "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles";

}  // namespace kz
