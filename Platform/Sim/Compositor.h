#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Sim/Bitmap.h"
#include "Sim/BitmapPool.h"
#include "Sim/WindowServer.h"

namespace mac::sim {

class Machine;

// What the screens show: the window server's pictures composed back to front, each drawn at its
// window's frame (what lies inside the area only) with the window's opacity, over the desktop.
// Areas are drawn into bitmaps from a pool, reused once their holders let go. Safe from any thread.
class Compositor {
public:
    // One window at its frame's size in points; empty when it has no picture or no area.
    BitmapRef renderWindow(const WindowServer& server, std::uint32_t number);
    // An area of window-server coordinates with every visible window of the active space in it.
    BitmapRef renderArea(const WindowServer& server, const CGRect& area);
    // An area with only the given windows (front to back, as the server lists them), over the
    // desktop or over nothing (transparent).
    BitmapRef renderWindows(const WindowServer& server, const CGRect& area, const std::vector<WindowRef>& windows, bool overDesktop);
    // The machine's screen of that index (the primary one first); empty for no such screen.
    BitmapRef renderScreen(const Machine& machine, std::size_t index);

    // The colour behind every window.
    static constexpr std::uint32_t kDesktop = OpaquePixel(58, 76, 102);

private:
    BitmapPool pool_{8};
};

}  // namespace mac::sim
