#pragma once

#include <memory>
#include <vector>

#include "CoreGraphics/CGGeometry.h"

namespace mac::test {

// Where each left mouse-up went, whether it reached this application or another one: the list
// grows as the main loop routes them, until the next machine reset drops the monitors.
std::shared_ptr<std::vector<CGPoint>> recordLeftMouseUps();

}  // namespace mac::test
