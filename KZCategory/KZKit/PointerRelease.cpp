#include "KZKit/PointerRelease.h"

#include "CoreGraphics/CGEvent.h"

namespace kz {

void PostMouseUpAtPointer() {
    mac::CGPoint location = mac::CGEventGetLocation(mac::CGEventCreate(nullptr));
    mac::CGEventPost(mac::kCGHIDEventTap, mac::CGEventCreateMouseEvent(nullptr, mac::kCGEventLeftMouseUp, location, mac::kCGMouseButtonLeft));
}

}  // namespace kz
