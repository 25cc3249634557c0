#pragma once

#include <functional>
#include <memory>

#include "AppKit/NSWindowController.h"

namespace kz {

class KZPermissionViewController;

// The floating permission window: titled, closable, transparent title bar, dragged by its
// background, with the view controller as its content. It is its window's delegate and reports
// the window's closing through closeHandler.
class KZPermissionWindowController : public mac::NSWindowController, public mac::NSWindowDelegate {
    MAC_OBJECT(KZPermissionWindowController)
public:
    // Builds its own window.
    static std::shared_ptr<KZPermissionWindowController> make();

    const std::function<void()>& closeHandler() const { return closeHandler_; }
    void setCloseHandler(std::function<void()> handler) { closeHandler_ = std::move(handler); }
    const std::shared_ptr<KZPermissionViewController>& permissionVc() const { return permissionVc_; }

    void windowWillClose(const std::shared_ptr<mac::NSNotification>& notification) override;

protected:
    KZPermissionWindowController() = default;
    // Any window handed in is ignored: the controller makes its own.
    void initWithWindow(const std::shared_ptr<mac::NSWindow>& window) override;

private:
    std::function<void()> closeHandler_;
    std::shared_ptr<KZPermissionViewController> permissionVc_;
};

}  // namespace kz
