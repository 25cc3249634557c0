#pragma once

#include "CoreGraphics/CGGeometry.h"

namespace kz {

// A point with its origin at the top left of the primary display (Accessibility, the window list)
// in the screens' bottom-left space: x stays, y is measured up from the bottom of the first screen
// (in NSScreen's order) whose frame starts exactly at (0, 0); without such a screen, y is negated.
mac::CGPoint ConvertToBottomLeftCoordinateSystem(mac::CGPoint point);

}  // namespace kz
