#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "AppKit/NSButton.h"
#include "AppKit/NSTextField.h"
#include "AppKit/NSViewController.h"
#include "AppKit/NSVisualEffectView.h"
#include "KZPermission/KZPermissionBoxView.h"
#include "KZPermission/KZPermissionModel.h"

namespace kz {

class KZPermissionItem;

// The permission window's content: a header naming the application, the box with one row per
// model, the Finder button at the top right, and the tutorial, Quit and Skip buttons under the box.
class KZPermissionViewController : public mac::NSViewController {
    MAC_OBJECT(KZPermissionViewController)
public:
    using Handler = std::function<void()>;

    static std::shared_ptr<KZPermissionViewController> make() { return alloc<KZPermissionViewController>(); }

    const std::vector<KZPermissionModel>& authTypes() const { return authTypes_; }
    void setAuthTypes(std::vector<KZPermissionModel> authTypes) { authTypes_ = std::move(authTypes); }
    const Handler& allAuthPassedHandler() const { return allAuthPassedHandler_; }
    void setAllAuthPassedHandler(Handler handler) { allAuthPassedHandler_ = std::move(handler); }
    const Handler& skipHandler() const { return skipHandler_; }
    void setSkipHandler(Handler handler) { skipHandler_ = std::move(handler); }
    const Handler& quitHandler() const { return quitHandler_; }
    void setQuitHandler(Handler handler) { quitHandler_ = std::move(handler); }
    mac::CGFloat itemHeight() const { return itemHeight_; }
    mac::CGFloat itemSpace() const { return itemSpace_; }

    // The views, each made on first use.
    virtual std::shared_ptr<mac::NSVisualEffectView> effectView();
    virtual std::shared_ptr<mac::NSTextField> titleLabel();
    virtual std::shared_ptr<mac::NSButton> openBtn();
    virtual std::shared_ptr<KZPermissionBoxView> box();
    virtual std::shared_ptr<mac::NSButton> lookBtn();
    virtual std::shared_ptr<mac::NSButton> quitBtn();
    virtual std::shared_ptr<mac::NSButton> skipBtn();
    // Every row shows its grant; reports to allAuthPassedHandler when all are granted (or none is listed).
    virtual void refreshStates();
    // Rows made again from the models; the window's height follows their number.
    void reloadItems();
    std::vector<std::shared_ptr<KZPermissionItem>> items() const;

    // Actions.
    void displayInFinder();
    void lookTutorialVideo();
    void quitApp();
    void skip();

    void loadView() override;
    void viewDidLayout() override;

protected:
    KZPermissionViewController() = default;

private:
    std::shared_ptr<mac::NSButton> makeButton(const std::string& titleKey, const char* action);

    std::vector<KZPermissionModel> authTypes_;
    Handler allAuthPassedHandler_;
    Handler skipHandler_;
    Handler quitHandler_;
    mac::CGFloat itemHeight_ = 50;
    mac::CGFloat itemSpace_ = 25;
    std::shared_ptr<mac::NSVisualEffectView> effectView_;
    std::shared_ptr<mac::NSTextField> titleLabel_;
    std::shared_ptr<mac::NSButton> openBtn_;
    std::shared_ptr<KZPermissionBoxView> box_;
    std::shared_ptr<mac::NSButton> lookBtn_;
    std::shared_ptr<mac::NSButton> quitBtn_;
    std::shared_ptr<mac::NSButton> skipBtn_;
};

}  // namespace kz
