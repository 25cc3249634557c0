#pragma once

#include <memory>

#include "AppKit/NSWindow.h"

namespace kz {

// A window that never becomes key or main, so the window it floats over keeps the keyboard.
class KZHudWindow : public mac::NSWindow {
    MAC_OBJECT(KZHudWindow)
public:
    static std::shared_ptr<KZHudWindow> make(const mac::CGRect& contentRect, std::uint64_t styleMask);

    bool canBecomeKeyWindow() const override { return false; }
    bool canBecomeMainWindow() const override { return false; }

protected:
    KZHudWindow() = default;
};

}  // namespace kz
