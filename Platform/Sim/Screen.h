#pragma once

#include <cstdint>

#include "Sim/Geometry.h"

namespace mac::sim {

// One display of the machine.
struct Screen {
    std::uint32_t displayID = 1;
    CGRect frame;         // AppKit coordinates: origin at the bottom left of the primary screen, y up
    CGRect visibleFrame;  // AppKit coordinates, without menu bar and Dock
    bool builtIn = false;
    double backingScale = 2.0;
    // Whether the screen's device description carries its display number (a few displays do not).
    bool reportsDisplayNumber = true;
};

}  // namespace mac::sim
