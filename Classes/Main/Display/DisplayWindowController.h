#pragma once

#include <memory>

#include "AppKit/NSWindowController.h"
#include "Main/Display/DisplayViewController.h"

namespace zorvo {

// One switcher panel: a borderless floating window that cannot be dragged, on the kit's clear
// window, with a DisplayViewController as its content. Made for one showing and dropped after it.
class DisplayWindowController : public mac::NSWindowController {
    MAC_OBJECT(DisplayWindowController)
public:
    // The window argument is ignored: every panel makes its own.
    static std::shared_ptr<DisplayWindowController> make(const std::shared_ptr<mac::NSWindow>& window = nullptr);

    const std::shared_ptr<DisplayViewController>& vc() const { return vc_; }

protected:
    DisplayWindowController() = default;

private:
    std::shared_ptr<DisplayViewController> vc_;
};

}  // namespace zorvo
