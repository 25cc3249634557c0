#pragma once

#include <cstdint>
#include <vector>

#include "CoreGraphics/CGGeometry.h"
#include "CoreGraphics/CGImage.h"

namespace mac {

// A picture of the listed windows (window numbers, front to back as listed) from the machine's
// window server, at the windows' pixel size: points times the backing scale of the screen that
// shows most of the window. Rules:
// - Bounds are window-server coordinates (origin at the top left of the primary screen, y down);
//   CGRectNull means the listed windows' own bounds. Windows missing from the server are left out.
// - One window is a window onto its picture (a crop too): pixels its process drew are handed out
//   without a copy, a picture described by its source is drawn only when the image is, at the size
//   it is drawn at, so a capture of a huge window costs what is drawn of it. Several windows are
//   drawn back to front into a new picture at the largest scale among them (none past the bitmap
//   limit).
// - Shadows do not exist here, so the framing options change nothing.
// Empty when no listed window exists, its picture is empty, or the bounds hold none of it. Safe
// from any thread.
CGImageRef CGWindowListCreateImageFromArray(const CGRect& screenBounds, const std::vector<std::uint32_t>& windowArray, std::uint32_t imageOption);

// The backing scale of the screen that shows most of a rectangle (window-server coordinates); the
// main screen's when none does, 1 without screens.
double CGBackingScaleForServerRect(const CGRect& rect);

}  // namespace mac
