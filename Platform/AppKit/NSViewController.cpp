/*
 * Loads the controller's view on first request and keeps the view's link back to its controller
 * matching the view held.
 */
#include "AppKit/NSViewController.h"

namespace mac {

MAC_OBJECT_IMPL(NSViewController, NSResponder)

std::shared_ptr<NSView> NSViewController::view() {
    if (!view_) {
        loadView();
        if (!view_) setView(NSView::make());
        viewDidLoad();
    }
    return view_;
}

void NSViewController::setView(const std::shared_ptr<NSView>& view) {
    // Clears the old view's link, so only the held view points back.
    if (view_) view_->setViewController(nullptr);
    view_ = view;
    if (view_) view_->setViewController(self<NSViewController>());
}

void NSViewController::loadView() { setView(NSView::make()); }

}  // namespace mac
