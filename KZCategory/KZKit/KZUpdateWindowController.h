#pragma once

#include <memory>
#include <string>

#include "AppKit/NSWindowController.h"
#include "KZKit/KZUpdateViewController.h"

namespace kz {

// The new-version window, built in code: the offered version in the title, the release notes and
// the three buttons of its view controller. A shown window keeps its controller until it closes.
class KZUpdateWindowController : public mac::NSWindowController {
    MAC_OBJECT(KZUpdateWindowController)
public:
    static std::shared_ptr<KZUpdateWindowController> make();

    const std::shared_ptr<KZUpdateViewController>& vc() const { return vc_; }
    void setVc(std::shared_ptr<KZUpdateViewController> vc) { vc_ = std::move(vc); }

    virtual void setUpdateInfo(const std::string& version, const std::string& info, bool showSkipButton);

    // Makes the update manager show offers in a new window of this kind, one per offer.
    static void installAsUpdateWindowPresenter();

protected:
    KZUpdateWindowController() = default;
    void initWithWindow(const std::shared_ptr<mac::NSWindow>& window) override;

private:
    std::shared_ptr<KZUpdateViewController> vc_;
};

}  // namespace kz
