#pragma once

#include <memory>

#include "AppKit/NSWindow.h"
#include "KZKit/KZFrame.h"

namespace kz {

// The transparent, titled, full-size-content window the switcher panel is built on: no title, no
// visible title bar, no standard buttons, a clear background, not opaque, movable by its background,
// not resizable. Not yet shown; the caller owns it. (NSWindow.clearBackground)
std::shared_ptr<mac::NSWindow> clearBackgroundWindow();

// The frame accessors of windows are the kit's frame table (KZKit/KZFrame.h): x, y, width, height,
// size, origin, center, centerX, centerY, maxX, maxY, left, top, right, bottom and centerPoint,
// written through setFrame:display: with display.

}  // namespace kz
