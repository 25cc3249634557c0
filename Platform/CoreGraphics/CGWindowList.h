#pragma once

#include <cstdint>
#include <optional>

#include "CoreGraphics/CGGeometry.h"
#include "CoreGraphics/CGImage.h"
#include "ObjC/Value.h"

namespace mac {

using CGWindowID = std::uint32_t;
inline constexpr CGWindowID kCGNullWindowID = 0;

using CGWindowListOption = std::uint32_t;
inline constexpr CGWindowListOption kCGWindowListOptionAll = 0;
inline constexpr CGWindowListOption kCGWindowListOptionOnScreenOnly = 1 << 0;
inline constexpr CGWindowListOption kCGWindowListOptionOnScreenAboveWindow = 1 << 1;
inline constexpr CGWindowListOption kCGWindowListOptionOnScreenBelowWindow = 1 << 2;
inline constexpr CGWindowListOption kCGWindowListOptionIncludingWindow = 1 << 3;
inline constexpr CGWindowListOption kCGWindowListExcludeDesktopElements = 1 << 4;

using CGWindowImageOption = std::uint32_t;
inline constexpr CGWindowImageOption kCGWindowImageDefault = 0;
inline constexpr CGWindowImageOption kCGWindowImageBoundsIgnoreFraming = 1 << 0;
inline constexpr CGWindowImageOption kCGWindowImageShouldBeOpaque = 1 << 1;
inline constexpr CGWindowImageOption kCGWindowImageBestResolution = 1 << 3;
inline constexpr CGWindowImageOption kCGWindowImageNominalResolution = 1 << 4;

// The keys of a window's dictionary in the window list.
inline constexpr const char* kCGWindowNumber = "kCGWindowNumber";
inline constexpr const char* kCGWindowStoreType = "kCGWindowStoreType";
inline constexpr const char* kCGWindowLayer = "kCGWindowLayer";
inline constexpr const char* kCGWindowBounds = "kCGWindowBounds";
inline constexpr const char* kCGWindowSharingState = "kCGWindowSharingState";
inline constexpr const char* kCGWindowAlpha = "kCGWindowAlpha";
inline constexpr const char* kCGWindowOwnerPID = "kCGWindowOwnerPID";
inline constexpr const char* kCGWindowMemoryUsage = "kCGWindowMemoryUsage";
inline constexpr const char* kCGWindowOwnerName = "kCGWindowOwnerName";
inline constexpr const char* kCGWindowName = "kCGWindowName";
inline constexpr const char* kCGWindowIsOnscreen = "kCGWindowIsOnscreen";

// The levels of the desktop's own windows (the picture and the icons), which
// kCGWindowListExcludeDesktopElements leaves out.
inline constexpr std::int64_t kCGDesktopWindowLevel = -2147483623;
inline constexpr std::int64_t kCGDesktopIconWindowLevel = -2147483603;

// The window list, front to back, from the machine's window server:
// - kCGWindowListOptionAll: every window, on screen or not (the window argument is ignored);
//   kCGWindowListOptionOnScreenOnly: those showing (on screen, not minimised, on the active Space);
//   ...AboveWindow / ...BelowWindow: the showing windows in front of / behind the given one, and
//   ...IncludingWindow adds that window (alone, it lists only that window); kCGWindowListExclude-
//   DesktopElements leaves out the desktop's windows.
// - Each window is a dictionary of the keys above; kCGWindowBounds holds "X", "Y", "Width" and
//   "Height" in window-server coordinates (origin at the top left of the primary screen, y down);
//   kCGWindowIsOnscreen is present only for a showing window.
// - From macOS 10.15, kCGWindowName of another process's window is present only while the tool
//   holds the Screen Recording permission; the tool's own windows and the Dock's always carry it.
// Absent when the given window is needed and does not exist.
std::optional<Array> CGWindowListCopyWindowInfo(CGWindowListOption option, CGWindowID relativeToWindow);

// A picture of the listed windows within the bounds (window-server coordinates; CGRectNull: the
// bounds of the listed windows), over the desktop when the list is the on-screen one. From macOS
// 10.15, without Screen Recording the call asks the user for it (recorded as a request) and other
// processes' windows stay out of the picture, leaving the tool's own, the Dock's and the desktop.
// Empty for empty bounds or an absent list.
CGImageRef CGWindowListCreateImage(const CGRect& screenBounds, CGWindowListOption option, CGWindowID windowID, CGWindowImageOption imageOption);

// A rectangle's dictionary form ("X", "Y", "Width", "Height") and back; false for a dictionary that
// lacks one of them or holds something other than numbers.
Dictionary CGRectCreateDictionaryRepresentation(const CGRect& rect);
bool CGRectMakeWithDictionaryRepresentation(const Value& dictionary, CGRect* rect);

}  // namespace mac
