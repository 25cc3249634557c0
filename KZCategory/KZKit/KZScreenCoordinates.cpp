#include "KZKit/KZScreenCoordinates.h"

#include "AppKit/NSScreen.h"

namespace kz {

mac::CGPoint ConvertToBottomLeftCoordinateSystem(mac::CGPoint point) {
    for (const auto& screen : mac::NSScreen::screens()) {
        mac::CGRect frame = screen->frame();
        if (frame.origin.x == 0 && frame.origin.y == 0) return {point.x, frame.size.height - point.y};
    }
    return {point.x, -point.y};
}

}  // namespace kz
