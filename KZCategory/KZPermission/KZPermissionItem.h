#pragma once

#include <memory>
#include <optional>

#include "AppKit/NSButton.h"
#include "AppKit/NSImageView.h"
#include "AppKit/NSTextField.h"
#include "KZPermission/KZPermissionModel.h"

namespace kz {

// One row of the permission window: the permission's icon, a check box titled with it that shows
// the grant, the explanation under it, and the Authorize button while the grant is missing.
class KZPermissionItem : public mac::NSView {
    MAC_OBJECT(KZPermissionItem)
public:
    static std::shared_ptr<KZPermissionItem> make() { return makeView<KZPermissionItem>(mac::CGRectZero); }

    bool isFlipped() const override { return true; }

    virtual std::shared_ptr<mac::NSImageView> iconView();
    virtual std::shared_ptr<mac::NSButton> checkBtn();
    virtual std::shared_ptr<mac::NSTextField> infoLabel();
    virtual std::shared_ptr<mac::NSButton> authBtn();
    // Icon and title by type, the explanation, then the grant.
    virtual void configure(const KZPermissionModel& model);
    virtual void updateState();
    // The check box keeps its state; the click opens the pane as Authorize does.
    virtual void checkBtnClick();
    virtual void authBtnClick();

    const std::optional<KZPermissionModel>& model() const { return model_; }
    void setModel(std::optional<KZPermissionModel> model) { model_ = std::move(model); }
    // Check box on and Authorize hidden, or the other way round.
    void showGrant(bool granted);

    void layout() override;

protected:
    KZPermissionItem() = default;

private:
    std::shared_ptr<mac::NSImageView> iconView_;
    std::shared_ptr<mac::NSButton> checkBtn_;
    std::shared_ptr<mac::NSTextField> infoLabel_;
    std::shared_ptr<mac::NSButton> authBtn_;
    std::optional<KZPermissionModel> model_;
};

}  // namespace kz
