#include "KZHud/KZHudWindow.h"

namespace kz {

MAC_OBJECT_IMPL(KZHudWindow, mac::NSWindow)

std::shared_ptr<KZHudWindow> KZHudWindow::make(const mac::CGRect& contentRect, std::uint64_t styleMask) {
    auto window = alloc<KZHudWindow>();
    window->initWithContentRect(contentRect, styleMask);
    return window;
}

}  // namespace kz
