#pragma once

#include <cstdint>

#include "CoreGraphics/CGGeometry.h"

namespace mac {

using CGDirectDisplayID = std::uint32_t;

// Non-zero when the display with that number is the machine's built-in one; 0 for other numbers.
int CGDisplayIsBuiltin(CGDirectDisplayID display);

}  // namespace mac
