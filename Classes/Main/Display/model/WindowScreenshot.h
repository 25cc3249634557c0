#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "AppKit/NSImage.h"
#include "CoreGraphics/CGImage.h"
#include "Main/WindowDisplayMode.h"

namespace zorvo {

// A window's picture for a cell: sized by the display mode, captured from the window server off
// the main thread, cropped where the mode asks for it and drawn at its shown size there, handed
// back on the main queue.
namespace WindowScreenshot {

using Completion = std::function<void(const mac::NSImageRef&)>;

// The picture's size in points for a window of `window` points in an area of `area` points: the
// area itself for fill and stretch, the window fitted into the area (aspect kept) otherwise.
// Absent when either has a side that is not greater than 0 or not finite.
std::optional<mac::CGSize> targetSize(WindowDisplayMode mode, mac::CGSize area, mac::CGSize window);

// The centre of the image cut to the ratio (width ÷ height), sharing its pixels; absent when the
// image or the ratio has no area.
mac::CGImageRef cropToRatio(const mac::CGImageRef& image, double ratio);

// On a global queue: reads the window number (0 when it cannot be read), captures exactly that
// window, crops it for fill, draws it at the size it is shown at (the target size times `scale`
// pixels per point, the capture itself drawn only there and let go), and dispatches the completion
// to the main queue with an image of the target size in points over those pixels, or with nothing
// when no picture came. The main thread only hands the finished pixels on; pictures that come back
// together land over successive turns of the main loop, a bounded number of pixels per turn, so no
// one commit draws them all. The closures are kept alive until the completion has run.
void capture(std::function<std::uint32_t()> windowNumber, WindowDisplayMode mode, mac::CGSize target, double scale, Completion completion);

}  // namespace WindowScreenshot

}  // namespace zorvo
