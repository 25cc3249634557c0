#pragma once

#include <memory>

#include "AppKit/NSResponder.h"
#include "AppKit/NSWindow.h"

namespace mac {

// Owns one window and shows it. The window points back to its controller weakly.
class NSWindowController : public NSResponder {
    MAC_OBJECT(NSWindowController)
public:
    static std::shared_ptr<NSWindowController> make(const std::shared_ptr<NSWindow>& window);

    std::shared_ptr<NSWindow> window() const { return window_; }
    void setWindow(const std::shared_ptr<NSWindow>& window);
    std::shared_ptr<NSViewController> contentViewController() const;
    void setContentViewController(const std::shared_ptr<NSViewController>& controller);
    // Makes the window key and orders it front.
    void showWindow(const ObjectRef& sender = nullptr);
    void close();
    virtual void windowDidLoad() {}

protected:
    NSWindowController() = default;
    // initWithWindow:: subclasses override and call it.
    virtual void initWithWindow(const std::shared_ptr<NSWindow>& window);
    template <class T>
    static std::shared_ptr<T> makeController(const std::shared_ptr<NSWindow>& window) {
        auto controller = alloc<T>();
        static_cast<NSWindowController*>(controller.get())->initWithWindow(window);
        return controller;
    }

private:
    std::shared_ptr<NSWindow> window_;
};

}  // namespace mac
