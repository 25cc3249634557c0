#pragma once

#include <memory>
#include <string>

#include "AppKit/NSResponder.h"
#include "AppKit/NSView.h"

namespace mac {

// Manages one view: made on first use by loadView (a plain view unless overridden), then
// viewDidLoad. The controller sits in the responder chain between its view and the view's
// superview, and hears the layout of its view. The view is owned by the controller.
class NSViewController : public NSResponder {
    MAC_OBJECT(NSViewController)
public:
    static std::shared_ptr<NSViewController> make() { return alloc<NSViewController>(); }

    // Loads the view when it has not been loaded yet.
    std::shared_ptr<NSView> view();
    void setView(const std::shared_ptr<NSView>& view);
    bool isViewLoaded() const { return static_cast<bool>(view_); }
    void loadViewIfNeeded() { view(); }
    const std::string& title() const { return title_; }
    void setTitle(const std::string& title) { title_ = title; }
    Value representedObject() const { return represented_; }
    void setRepresentedObject(const Value& object) { represented_ = object; }

    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear() {}
    virtual void viewDidAppear() {}
    virtual void viewWillDisappear() {}
    virtual void viewDidDisappear() {}
    virtual void viewWillLayout() {}
    virtual void viewDidLayout() {}

protected:
    NSViewController() = default;

private:
    std::shared_ptr<NSView> view_;
    std::string title_;
    Value represented_;
};

}  // namespace mac
