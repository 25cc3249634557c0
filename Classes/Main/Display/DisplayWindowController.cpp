/*
 * Builds one switcher panel: a fresh clear window made borderless, floating and immovable, with a
 * new DisplayViewController as its content.
 */
#include "Main/Display/DisplayWindowController.h"

#include "KZKit/NSWindow+KZ.h"

namespace zorvo {

MAC_OBJECT_IMPL(DisplayWindowController, mac::NSWindowController)

std::shared_ptr<DisplayWindowController> DisplayWindowController::make(const std::shared_ptr<mac::NSWindow>&) {
    auto vc = DisplayViewController::make();
    auto window = kz::clearBackgroundWindow();
    window->setStyleMask(mac::NSWindowStyleMaskBorderless);
    window->setLevel(mac::NSFloatingWindowLevel);
    window->setMovable(false);
    window->setContentViewController(vc);
    auto controller = makeController<DisplayWindowController>(window);
    // Also held here, so callers reach the panel's content through vc() without going through the
    // window.
    controller->vc_ = vc;
    return controller;
}

}  // namespace zorvo
