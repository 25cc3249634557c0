#pragma once

#include <memory>

#include "AppKit/NSControl.h"

namespace kz {

// A bare control that takes the keyboard focus on mouse-down and sends its action on mouse-up
// (through the application, from itself), when enabled. Flipped.
class KZControl : public mac::NSControl {
    MAC_OBJECT(KZControl)
public:
    static std::shared_ptr<KZControl> make(const mac::CGRect& frame = mac::CGRectZero) { return makeView<KZControl>(frame); }

    void mouseDown(const mac::NSEventRef& event) override;
    void mouseUp(const mac::NSEventRef& event) override;
    bool acceptsFirstResponder() const override { return true; }
    bool becomeFirstResponder() override { return true; }
    bool isFlipped() const override { return true; }

protected:
    KZControl() = default;
};

}  // namespace kz
