#include "KZKit/KZUpdateWindowController.h"

#include "AppKit/NSButton.h"
#include "AppKit/NSWindow.h"
#include "Dispatch/DispatchQueue.h"
#include "Foundation/NSNotificationCenter.h"
#include "KZKit/KZResources.h"
#include "KZKit/KZUpdateManager.h"

namespace kz {

using namespace mac;

MAC_OBJECT_IMPL(KZUpdateWindowController, NSWindowController)

namespace {
constexpr std::uint64_t kStyle = NSWindowStyleMaskTitled | NSWindowStyleMaskClosable | NSWindowStyleMaskMiniaturizable | NSWindowStyleMaskFullSizeContentView;
}  // namespace

std::shared_ptr<KZUpdateWindowController> KZUpdateWindowController::make() { return makeController<KZUpdateWindowController>(nullptr); }

// The window given is ignored: the controller always builds its own.
void KZUpdateWindowController::initWithWindow(const std::shared_ptr<NSWindow>&) {
    vc_ = KZUpdateViewController::make();
    auto window = NSWindow::make(CGRect::make(0, 0, 500, 300), kStyle, NSBackingStoreBuffered, true);
    window->setTitlebarAppearsTransparent(true);
    if (auto zoom = window->standardWindowButton(NSWindowZoomButton)) zoom->setHidden(true);
    window->setOpaque(false);
    window->setMovableByWindowBackground(true);
    window->setContentViewController(vc_);
    NSWindowController::initWithWindow(window);
    window->center();
}

void KZUpdateWindowController::setUpdateInfo(const std::string& version, const std::string& info, bool showSkipButton) {
    if (auto w = window()) w->setTitle(KitLocalizedString("New version found", "KZUpdateManager") + ": " + version);
    vc_->setInfo(info);
    vc_->refreshInfo();
    vc_->setNewVersion(version);
    vc_->setShowSkipButton(showSkipButton);
    vc_->skipBtn()->setHidden(!showSkipButton);
}

void KZUpdateWindowController::installAsUpdateWindowPresenter() {
    KZUpdateManager::setUpdateWindowPresenter([](const std::string& version, const std::string& notes, bool showSkipButton) {
        auto controller = make();
        controller->setUpdateInfo(version, notes, showSkipButton);
        controller->showWindow();
        // Nobody else keeps the controller: the open window holds it until it closes. What the
        // observer holds is moved out before it is removed, and let go on a later turn of the loop.
        struct Open {
            std::shared_ptr<KZUpdateWindowController> controller;
            ObjectRef token;
        };
        auto open = std::make_shared<Open>();
        open->controller = controller;
        auto center = NSNotificationCenter::defaultCenter();
        open->token = center->addObserverForName(NSWindowWillCloseNotification, controller->window(), nullptr, [open, center](const auto&) {
            Open ending = std::move(*open);
            auto keptCenter = center;
            keptCenter->removeObserver(ending.token.get());
            DispatchQueue::main().async([ending] {});
        });
    });
}

}  // namespace kz
