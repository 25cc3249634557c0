#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "AppKit/NSScreen.h"
#include "KZKit/KZFrame.h"

namespace kz {

// The frame readers of screens are the kit's frame table (KZKit/KZFrame.h), from the screen's whole
// frame: x, y, width, height, size, origin, center, centerX, centerY, maxX and maxY.

// Whether the screen is NSScreen's main screen (false without one).
bool isMain(const std::shared_ptr<mac::NSScreen>& screen);
// Whether the display is the built-in one; false without a readable display number.
bool isBuiltin(const std::shared_ptr<mac::NSScreen>& screen);
// "NSScreenNumber" of the device description, when present and an unsigned 32-bit number.
std::optional<std::uint32_t> displayID(const std::shared_ptr<mac::NSScreen>& screen);
// The first screen, in NSScreen's order, whose display is built in.
std::shared_ptr<mac::NSScreen> builtinScreen();

}  // namespace kz
