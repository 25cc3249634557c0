/*
 * Binds a controller to one window. make runs initWithWindow through makeController, and that
 * calls setWindow, which unhooks the old window, links the new one back to this controller and
 * calls windowDidLoad. The other methods forward to the window and do nothing when none is set.
 */
#include "AppKit/NSWindowController.h"

#include "AppKit/NSViewController.h"

namespace mac {

MAC_OBJECT_IMPL(NSWindowController, NSResponder)

std::shared_ptr<NSWindowController> NSWindowController::make(const std::shared_ptr<NSWindow>& window) {
    return makeController<NSWindowController>(window);
}

void NSWindowController::initWithWindow(const std::shared_ptr<NSWindow>& window) { setWindow(window); }

void NSWindowController::setWindow(const std::shared_ptr<NSWindow>& window) {
    // The old window is detached first so it stops naming this controller after the swap.
    if (window_) window_->setWindowController(nullptr);
    window_ = window;
    if (window_) {
        window_->setWindowController(self<NSWindowController>());
        // Runs on every non-null setWindow, not only the first.
        windowDidLoad();
    }
}

std::shared_ptr<NSViewController> NSWindowController::contentViewController() const {
    return window_ ? window_->contentViewController() : nullptr;
}

void NSWindowController::setContentViewController(const std::shared_ptr<NSViewController>& controller) {
    if (window_) window_->setContentViewController(controller);
}

void NSWindowController::showWindow(const ObjectRef& sender) {
    if (window_) window_->makeKeyAndOrderFront(sender);
}

void NSWindowController::close() {
    if (window_) window_->close();
}

}  // namespace mac
