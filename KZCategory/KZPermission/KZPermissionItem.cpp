/*
 * Builds one permission row. Its icon, check box, explanation label and Authorize button are each
 * made on first use and added to the row once. configure fills them from a model, and updateState
 * or showGrant set the grant: the check box turns on and Authorize hides. Clicks on either control
 * open the matching System Settings pane through the shared KZPermissionManager. layout positions
 * the controls from the top of the row, which is flipped.
 */
#include "KZPermission/KZPermissionItem.h"

#include "KZKit/KZResources.h"
#include "KZPermission/KZPermissionManager.h"

namespace kz {

namespace {
// Icon edge, and the x where the check box and label begin, leaving 10 points after the icon.
constexpr mac::CGFloat kIconSize = 20;
constexpr mac::CGFloat kTextLeft = 30;

// The image file and the localization key for the check box title of one permission type.
struct RowContent {
    const char* icon;
    const char* titleKey;
};

// Gives nullopt for none, so configure leaves that row without an icon or title.
std::optional<RowContent> contentFor(KZPermissionAuthType type) {
    switch (type) {
        case KZPermissionAuthType::accessibility: return RowContent{"Accessbility@2x.png", "Accessibility permission authorization"};
        case KZPermissionAuthType::fullDiskAccess: return RowContent{"Folder@2x.png", "Full disk access authorization"};
        case KZPermissionAuthType::screenCapture: return RowContent{"ScreenRecording@2x.png", "Screen recording permission authorization"};
        case KZPermissionAuthType::none: break;
    }
    return std::nullopt;
}
}  // namespace

// Registers the two click handlers under the selector names that checkBtn and authBtn pass as
// their actions; the names must stay equal.
MAC_OBJECT_IMPL(KZPermissionItem, mac::NSView, [](mac::ObjCClass& c) {
    c.addMethod("checkBtnClick", [](mac::NSObject& self, const mac::Value&) {
        static_cast<KZPermissionItem&>(self).checkBtnClick();
        return mac::Value();
    });
    c.addMethod("authBtnClick", [](mac::NSObject& self, const mac::Value&) {
        static_cast<KZPermissionItem&>(self).authBtnClick();
        return mac::Value();
    });
})

std::shared_ptr<mac::NSImageView> KZPermissionItem::iconView() {
    // Each getter makes its control once and adds it as a subview then, so repeated calls never
    // stack duplicates.
    if (!iconView_) {
        iconView_ = mac::NSImageView::make();
        iconView_->setImageScaling(mac::NSImageScaling::proportionallyUpOrDown);
        addSubview(iconView_);
    }
    return iconView_;
}

std::shared_ptr<mac::NSButton> KZPermissionItem::checkBtn() {
    if (!checkBtn_) {
        // The title starts empty; configure sets it from contentFor.
        checkBtn_ = mac::NSButton::checkboxWithTitle("", self<mac::NSObject>(), "checkBtnClick");
        addSubview(checkBtn_);
    }
    return checkBtn_;
}

std::shared_ptr<mac::NSTextField> KZPermissionItem::infoLabel() {
    if (!infoLabel_) {
        infoLabel_ = mac::NSTextField::labelWithString("");
        infoLabel_->setFont(mac::NSFont::systemFontOfSize(10));
        infoLabel_->setTextColor(mac::NSColor::lightGrayColor());
        addSubview(infoLabel_);
    }
    return infoLabel_;
}

std::shared_ptr<mac::NSButton> KZPermissionItem::authBtn() {
    if (!authBtn_) {
        authBtn_ = mac::NSButton::buttonWithTitle(KZPermissionManager::localized("Authorize"), self<mac::NSObject>(), "authBtnClick");
        authBtn_->setBezelColor(mac::NSColor::controlAccentColor());
        addSubview(authBtn_);
    }
    return authBtn_;
}

// The grant is read from model_, not from the argument, so setModel must come first; reloadItems
// does so. Without it the row shows the grant as missing.
void KZPermissionItem::configure(const KZPermissionModel& model) {
    iconView(), checkBtn(), infoLabel(), authBtn();  // made in this order, back to front
    if (auto content = contentFor(model.authType())) {
        iconView()->setImage(KitImage("KZPermissionManager", content->icon));
        checkBtn()->setTitle(KZPermissionManager::localized(content->titleKey));
    }
    // An empty description leaves the label as created, empty; otherwise it reads "*" plus the
    // text.
    if (!model.desc().empty()) infoLabel()->setStringValue("*" + model.desc());
    updateState();
    setNeedsLayout(true);
}

// With no model the row shows not granted.
void KZPermissionItem::updateState() { showGrant(model_ && KZPermissionManager::shared()->isGranted(model_->authType())); }

void KZPermissionItem::showGrant(bool granted) {
    checkBtn()->setState(granted ? mac::NSControlStateValueOn : mac::NSControlStateValueOff);
    authBtn()->setHidden(granted);
}

void KZPermissionItem::checkBtnClick() {
    // The click already flipped it: put back what it showed.
    auto button = checkBtn();
    // Inverts the state again, so a click leaves the box as the grant set it.
    button->setState(button->state() == mac::NSControlStateValueOn ? mac::NSControlStateValueOff : mac::NSControlStateValueOn);
    authBtnClick();
}

void KZPermissionItem::authBtnClick() {
    // A row without a model does nothing; none opens no pane.
    if (!model_) return;
    auto manager = KZPermissionManager::shared();
    switch (model_->authType()) {
        case KZPermissionAuthType::screenCapture: manager->openScreenCaptureSetting(); break;
        case KZPermissionAuthType::fullDiskAccess: manager->openFullDiskAccessSetting(); break;
        case KZPermissionAuthType::accessibility: manager->openPrivacyAccessibilitySetting(); break;
        case KZPermissionAuthType::none: break;
    }
}

void KZPermissionItem::layout() {
    mac::NSView::layout();
    mac::CGSize size = bounds().size;
    mac::CGFloat h = size.height, w = size.width;
    auto check = checkBtn();
    mac::CGSize checkSize = check->cell()->cellSize();
    // A description moves the icon up to make room for the label below the title.
    bool described = model_ && !model_->desc().empty();
    // With h = 60: described, the icon top is 30 - 25 = 5 and the check box is centred on it (an
    // 18-point box at 6); plain, both sit at 20, centred in the row.
    mac::CGFloat iconTop = described ? h / 2 - 25 : h / 2 - kIconSize / 2;
    iconView()->setFrame(mac::CGRect::make(0, iconTop, kIconSize, kIconSize));
    mac::CGFloat checkTop = described ? iconTop + kIconSize / 2 - checkSize.height / 2 : h / 2 - 10;
    check->setFrame(mac::CGRect::make(kTextLeft, checkTop, checkSize.width, checkSize.height));
    auto label = infoLabel();
    mac::CGSize labelSize = label->cell()->cellSize();
    // The label starts 5 points below the middle, under the raised title.
    label->setFrame(mac::CGRect::make(kTextLeft, h / 2 + 5, labelSize.width, labelSize.height));
    auto auth = authBtn();
    mac::CGSize authSize = auth->cell()->cellSize();
    // Authorize is right-aligned and centred vertically, whatever the description.
    auth->setFrame(mac::CGRect::make(w - authSize.width, (h - authSize.height) / 2, authSize.width, authSize.height));
}

}  // namespace kz
