#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "AppKit/NSResponder.h"
#include "CoreGraphics/CGGeometry.h"
#include "ObjC/NSObject.h"

namespace mac {

enum NSTrackingAreaOptions : std::uint64_t {
    NSTrackingMouseEnteredAndExited = 0x01,
    NSTrackingMouseMoved = 0x02,
    NSTrackingCursorUpdate = 0x04,
    NSTrackingActiveWhenFirstResponder = 0x10,
    NSTrackingActiveInKeyWindow = 0x20,
    NSTrackingActiveInActiveApp = 0x40,
    NSTrackingActiveAlways = 0x80,
    NSTrackingAssumeInside = 0x100,
    NSTrackingInVisibleRect = 0x200,
    NSTrackingEnabledDuringMouseDrag = 0x400,
};

// A region of a view (in its own coordinates) whose owner hears the pointer enter, leave and move
// in it. The rectangle is fixed when the area is made; the window computes entered and exited from
// the pointer's moves, and from nothing else. The owner is not kept alive by the area, as in AppKit.
class NSTrackingArea : public NSObject {
    MAC_OBJECT(NSTrackingArea)
public:
    static std::shared_ptr<NSTrackingArea> make(const CGRect& rect, std::uint64_t options, const std::shared_ptr<NSResponder>& owner,
                                                 Dictionary userInfo = {});

    CGRect rect() const { return rect_; }
    std::uint64_t options() const { return options_; }
    std::shared_ptr<NSResponder> owner() const { return owner_.lock(); }
    const Dictionary& userInfo() const { return userInfo_; }

    // The window's record of whether the pointer was inside at its last look; absent until the
    // window first places the area, which it does without an event: an area made under a resting
    // pointer starts inside, and the first motion out of it is its first event.
    std::optional<bool> pointerInside() const { return inside_; }
    void setPointerInside(bool inside) { inside_ = inside; }
    void forgetPointer() { inside_.reset(); }

private:
    NSTrackingArea(const CGRect& rect, std::uint64_t options, const std::shared_ptr<NSResponder>& owner, Dictionary userInfo)
        : rect_(rect), options_(options), owner_(owner), userInfo_(std::move(userInfo)), inside_(options & NSTrackingAssumeInside ? std::optional<bool>(true) : std::nullopt) {}
    CGRect rect_;
    std::uint64_t options_;
    std::weak_ptr<NSResponder> owner_;
    Dictionary userInfo_;
    std::optional<bool> inside_;
};

}  // namespace mac
