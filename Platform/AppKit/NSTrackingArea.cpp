/*
 * Makes areas through the private constructor; a rectangle that is not finite is stored as the
 * zero rectangle instead.
 */
#include "AppKit/NSTrackingArea.h"

namespace mac {

MAC_OBJECT_IMPL(NSTrackingArea, NSObject)

std::shared_ptr<NSTrackingArea> NSTrackingArea::make(const CGRect& rect, std::uint64_t options, const std::shared_ptr<NSResponder>& owner,
                                                     Dictionary userInfo) {
    return alloc<NSTrackingArea>(CGRectIsFinite(rect) ? rect : CGRectZero, options, owner, std::move(userInfo));
}

}  // namespace mac
