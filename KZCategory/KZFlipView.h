#pragma once

#include <cstdint>
#include <memory>

#include "AppKit/NSView.h"

namespace kz {

// A flipped view (y grows downward) whose tag can be set, also through the object runtime as
// "tag" / "setTag:".
class KZFlipView : public mac::NSView {
    MAC_OBJECT(KZFlipView)
public:
    static std::shared_ptr<KZFlipView> make(const mac::CGRect& frame = mac::CGRectZero) { return makeView<KZFlipView>(frame); }

    bool isFlipped() const override { return true; }
    std::int64_t tag() const override { return tag_; }
    void setTag(std::int64_t tag) { tag_ = tag; }

protected:
    KZFlipView() = default;

private:
    std::int64_t tag_ = 0;
};

}  // namespace kz
