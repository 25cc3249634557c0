#include "KZPermission/KZPermissionWindowController.h"

#include "AppKit/NSButton.h"
#include "KZPermission/KZPermissionManager.h"
#include "KZPermission/KZPermissionViewController.h"

namespace kz {

MAC_OBJECT_IMPL(KZPermissionWindowController, mac::NSWindowController)

std::shared_ptr<KZPermissionWindowController> KZPermissionWindowController::make() { return makeController<KZPermissionWindowController>(nullptr); }

void KZPermissionWindowController::initWithWindow(const std::shared_ptr<mac::NSWindow>&) {
    permissionVc_ = KZPermissionViewController::make();
    auto window = mac::NSWindow::make(mac::CGRect::make(0, 0, 600, 300),
                                      mac::NSWindowStyleMaskTitled | mac::NSWindowStyleMaskClosable | mac::NSWindowStyleMaskMiniaturizable |
                                          mac::NSWindowStyleMaskFullSizeContentView,
                                      mac::NSBackingStoreBuffered, true);
    window->setTitlebarAppearsTransparent(true);
    window->setTitle(KZPermissionManager::localizedFormat("Permission Title"));
    if (auto zoom = window->standardWindowButton(mac::NSWindowZoomButton)) zoom->setHidden(true);
    window->setOpaque(false);
    window->setLevel(mac::NSFloatingWindowLevel);
    window->setMovableByWindowBackground(true);
    window->setContentViewController(permissionVc_);
    window->setDelegate(std::static_pointer_cast<KZPermissionWindowController>(shared_from_this()));
    window->center();
    mac::NSWindowController::initWithWindow(window);
}

void KZPermissionWindowController::windowWillClose(const std::shared_ptr<mac::NSNotification>&) {
    if (closeHandler_) closeHandler_();
}

}  // namespace kz
