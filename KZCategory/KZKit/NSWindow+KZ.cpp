#include "KZKit/NSWindow+KZ.h"

#include "AppKit/NSButton.h"

namespace kz {

std::shared_ptr<mac::NSWindow> clearBackgroundWindow() {
    // Titled, closable, miniaturizable, full-size content view; not resizable.
    constexpr std::uint64_t kStyle = 0x8007;
    auto window = mac::NSWindow::make(mac::CGRectZero, kStyle, mac::NSBackingStoreBuffered, true);
    window->setTitlebarAppearsTransparent(true);
    window->setTitleVisibility(mac::NSWindowTitleHidden);
    for (auto which : {mac::NSWindowMiniaturizeButton, mac::NSWindowCloseButton, mac::NSWindowZoomButton})
        if (auto button = window->standardWindowButton(which)) button->setHidden(true);
    window->setBackgroundColor(mac::NSColor::clearColor());
    window->setOpaque(false);
    window->setMovableByWindowBackground(true);
    return window;
}

}  // namespace kz
