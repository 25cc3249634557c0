#pragma once

#include "AppKit/NSView.h"

namespace kz {

// The permission window's root view: flipped, so its layout counts from the top.
class KZPermissionView : public mac::NSView {
    MAC_OBJECT(KZPermissionView)
public:
    static std::shared_ptr<KZPermissionView> make(const mac::CGRect& frame) { return makeView<KZPermissionView>(frame); }
    bool isFlipped() const override { return true; }

protected:
    KZPermissionView() = default;
};

}  // namespace kz
