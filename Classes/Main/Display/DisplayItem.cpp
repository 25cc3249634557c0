#include "Main/Display/DisplayItem.h"

#include "AppKit/NSTrackingArea.h"
#include "AppKit/NSWindow.h"
#include "ApplicationServices/AXUIElement.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/UnicodeText.h"
#include "KZFlipView.h"
#include "KZKit/KZColor.h"
#include "KZKit/KZSystemInfo.h"
#include "KZKit/NSControl+KZ.h"
#include "KZKit/NSObject+KZNotification.h"
#include "KZKit/NSResponder+KZTheme.h"
#include "KZKit/NSView+KZFrame.h"
#include "KZKit/NSView+KZHelpers.h"
#include "KZKit/NSView+KZSmoothCorner.h"
#include "Main/AppManager/AppManager.h"
#include "Main/AppManager/DisplayManager.h"
#include "Main/Display/DisplayViewController.h"
#include "Main/Display/model/ApplicationModel.h"
#include "Main/Display/model/DisplayModel.h"

namespace zorvo {

using mac::CGFloat;
using mac::CGRect;

MAC_OBJECT_IMPL(DisplayItem, mac::NSCollectionViewItem)

namespace {
constexpr CGFloat kCellCornerRadius = 10;
constexpr CGFloat kBorderWidth = 3;
constexpr CGFloat kButtonSide = 15;
constexpr CGFloat kButtonGap = 5;
constexpr CGFloat kFirstButtonX = 10;
// More than a cell as wide as a screen shows: a title is cut to this before it is laid out.
constexpr std::size_t kTitleCharacters = 512;
constexpr std::size_t kMarksPerCharacter = 4;

std::shared_ptr<mac::NSImageView> makeImageView() {
    auto view = mac::NSImageView::make();
    view->setImageAlignment(mac::NSImageAlignment::topLeft);
    view->setImageScaling(mac::NSImageScaling::proportionallyUpOrDown);
    return view;
}

mac::NSImageAlignment alignmentFor(WindowDisplayMode mode) {
    switch (mode) {
        case WindowDisplayMode::fitTopLeft: return mac::NSImageAlignment::topLeft;
        case WindowDisplayMode::fitTopRight: return mac::NSImageAlignment::topRight;
        default: return mac::NSImageAlignment::center;
    }
}

WindowDisplayMode displayMode() {
    auto config = AppManager::shared()->config();
    return config ? config->windowDisplayMode() : WindowDisplayMode::fitTopLeft;
}

// "AXMinimizeButton" can be read and the window has one.
bool hasMinimizeButton(const ApplicationWindowModel& window) {
    auto element = window.element();
    mac::Value button;
    return element && mac::AXUIElementCopyAttributeValue(element, "AXMinimizeButton", &button) == mac::kAXErrorSuccess && !button.isNull();
}
}  // namespace

const mac::NSColorRef& DisplayItem::displayItemAccentColor() {
    static const mac::NSColorRef color = kz::RGBA(107, 181, 176, 1);
    return color;
}

DisplayItem::~DisplayItem() {
    mac::NSNotificationCenter::defaultCenter()->removeObserver(this);
    if (isViewLoaded()) kz::setAppThemeChangedHandler(view(), nullptr);
}

const std::shared_ptr<mac::NSImageView>& DisplayItem::logoView() {
    if (!logoView_) logoView_ = makeImageView();
    return logoView_;
}

const std::shared_ptr<mac::NSImageView>& DisplayItem::shotView() {
    if (!shotView_) shotView_ = makeImageView();
    return shotView_;
}

const std::shared_ptr<kz::KZTextField>& DisplayItem::titleLabel() {
    if (!titleLabel_) {
        // A plain label: nothing to edit, select, frame or fill.
        titleLabel_ = kz::KZTextField::make();
        titleLabel_->setEditable(false);
        titleLabel_->setSelectable(false);
        titleLabel_->setBezeled(false);
        titleLabel_->setBordered(false);
        titleLabel_->setDrawsBackground(false);
    }
    return titleLabel_;
}

std::shared_ptr<OperateButton> DisplayItem::makeButton(OperateButtonType type) {
    auto button = OperateButton::make(type);
    std::weak_ptr<DisplayItem> weak = weakSelf<DisplayItem>();
    kz::setClickedHandler(button, [weak, type](const std::shared_ptr<mac::NSControl>&) {
        if (auto me = weak.lock()) me->buttonClicked(type);
    });
    return button;
}

const std::shared_ptr<OperateButton>& DisplayItem::quitBtn() {
    if (!quitBtn_) quitBtn_ = makeButton(OperateButtonType::quit);
    return quitBtn_;
}

const std::shared_ptr<OperateButton>& DisplayItem::closeBtn() {
    if (!closeBtn_) closeBtn_ = makeButton(OperateButtonType::close);
    return closeBtn_;
}

const std::shared_ptr<OperateButton>& DisplayItem::miniBtn() {
    if (!miniBtn_) miniBtn_ = makeButton(OperateButtonType::mini);
    return miniBtn_;
}

const std::shared_ptr<OperateButton>& DisplayItem::fullscreenBtn() {
    if (!fullscreenBtn_) fullscreenBtn_ = makeButton(OperateButtonType::fullscreen);
    return fullscreenBtn_;
}

void DisplayItem::buttonClicked(OperateButtonType type) {
    if (!model_) return;
    const auto& window = model_->windowModel();
    switch (type) {
        case OperateButtonType::quit:
            if (window) window->quitApp();
            else if (model_->appModel()) model_->appModel()->quitApp();
            break;
        case OperateButtonType::close:
            if (window) window->closeWindow();
            break;
        case OperateButtonType::mini:
        case OperateButtonType::fullscreen:
            if (window && window->element()) window->operateWithType(type);
            break;
        default: break;
    }
}

void DisplayItem::loadView() {
    auto root = kz::KZFlipView::make();
    kz::setSmoothCorner(root, kCellCornerRadius);
    setView(root);
    std::weak_ptr<DisplayItem> weak = weakSelf<DisplayItem>();
    kz::setAppThemeChangedHandler(root, [weak](const std::shared_ptr<mac::NSResponder>&, bool dark) {
        if (auto me = weak.lock()) kz::setBgColor(me->view(), dark ? kz::WhiteColorAlpha(0.1) : kz::BlackColorAlpha(0.1));
    });
    applyAppearance();
}

void DisplayItem::applyAppearance() {
    auto root = view();
    if (auto handler = kz::appThemeChangedHandler(root)) handler(root, kz::AppIsDarkTheme());
}

void DisplayItem::viewDidLoad() {
    kz::addSubviews(view(), {logoView(), titleLabel(), shotView(), quitBtn(), closeBtn(), miniBtn(), fullscreenBtn()});
    std::weak_ptr<DisplayItem> weak = weakSelf<DisplayItem>();
    kz::addNotification(self<DisplayItem>(), DisplayManager::NSNotificationNameChangeFocuesWindow, [weak](const std::shared_ptr<mac::NSNotification>&) {
        if (auto me = weak.lock()) me->updateSelectionStyle();
    });
}

void DisplayItem::viewDidLayout() {
    auto root = view();
    CGRect bounds = root->bounds();
    logoView()->setFrame(CGRect::make(5, 5, 30, 30));
    CGFloat logoMaxX = kz::maxX(logoView()), logoBottom = kz::bottom(logoView());
    titleLabel()->setFrame(CGRect::make(logoMaxX + 5, 0, bounds.size.width - logoMaxX - 5 - 5, 30));
    kz::setCenterY(titleLabel(), kz::centerY(logoView()));
    shotView()->setFrame(CGRect::make(5, logoBottom + 5, bounds.size.width - 10, bounds.size.height - logoBottom - 10));
    for (const auto& button : {quitBtn(), closeBtn(), miniBtn(), fullscreenBtn()})
        button->setFrame(CGRect::make(kz::x(button), kz::y(shotView()) + 5, kButtonSide, kButtonSide));
    layoutOperateButtons();
    if (!shotView()->image()) loadScreenshot();
    kz::removeAllTrackingAreas(root);
    // Moves too, so a pointer resting in the cell through the hover lock selects it when it moves.
    root->addTrackingArea(mac::NSTrackingArea::make(bounds, mac::NSTrackingMouseEnteredAndExited | mac::NSTrackingMouseMoved | mac::NSTrackingActiveAlways, root));
}

void DisplayItem::reloadData() {
    if (!model_) return;
    view();
    shotView()->setImageAlignment(model_->isApp() ? mac::NSImageAlignment::center : alignmentFor(displayMode()));
    logoView()->setImage(model_->icon());
    std::string title;
    std::shared_ptr<ApplicationModel> app = model_->appModel();
    if (const auto& window = model_->windowModel()) {
        title = window->title();
        app = window->app();
    }
    if (title.empty() && app && app->runningApp()) title = app->runningApp()->localizedName().value_or("");
    titleLabel()->setStringValue(mac::PrefixOfGraphemeClusters(title, kTitleCharacters, kMarksPerCharacter));
    loadScreenshot();
    updateSelectionStyle();
    for (const auto& button : {quitBtn(), closeBtn(), miniBtn(), fullscreenBtn()}) button->setHidden(true);
    layoutOperateButtons();
}

void DisplayItem::loadScreenshot() {
    shotView()->setImage(nullptr);
    std::uint64_t request = ++screenshotRequest_;
    if (!model_) return;
    if (const auto& window = model_->windowModel()) {
        std::weak_ptr<DisplayItem> weak = weakSelf<DisplayItem>();
        // Asked for at the pixels the picture's layer shows per point, so it arrives ready to show.
        window->captureScreenshot(
            shotView()->frame().size,
            [weak, request](const mac::NSImageRef& image) {
                auto me = weak.lock();
                if (me && me->screenshotRequest_ == request) me->shotView()->setImage(image);
            },
            shotView()->renderingLayer()->contentsScale());
        return;
    }
    auto app = model_->appModel();
    shotView()->setImage(app && app->runningApp() ? app->runningApp()->icon() : nullptr);
}

void DisplayItem::showOperateButtons(bool show) {
    if (!model_) return;
    for (const auto& button : {quitBtn(), closeBtn(), miniBtn(), fullscreenBtn()}) button->setHidden(true);
    if (show) {
        quitBtn()->setHidden(!model_->canQuit());
        if (const auto& window = model_->windowModel()) {
            miniBtn()->setHidden(!hasMinimizeButton(*window));
            fullscreenBtn()->setHidden(!window->hasFullScreenButton());
            closeBtn()->setHidden(!window->hasCloseButton());
        }
    }
    layoutOperateButtons();
}

void DisplayItem::layoutOperateButtons() {
    std::shared_ptr<OperateButton> previous;
    for (const auto& button : {quitBtn(), closeBtn(), miniBtn(), fullscreenBtn()}) {
        CGFloat x = !previous ? kFirstButtonX : previous->isHidden() ? kz::x(previous) : kz::maxX(previous) + kButtonGap;
        kz::setX(button, x);
        previous = button;
    }
}

void DisplayItem::updateSelectionStyle() {
    applyAppearance();
    auto manager = DisplayManager::shared();
    auto defaultEntry = manager->defaultDisplayModel();
    auto target = manager->nextDisplayModel();
    bool isDefault = model_ == defaultEntry, isTarget = model_ == target;
    const auto& accent = displayItemAccentColor();
    mac::NSColorRef border = kz::ClearColor();
    if (isDefault && isTarget) border = accent;
    else if (isDefault) border = kz::alpha(accent, 0.3);
    else if (isTarget) {
        border = accent;
        kz::setBgColor(view(), kz::alpha(accent, 0.5));
    }
    kz::setSmoothCornerBorder(view(), border, kBorderWidth);
}

void DisplayItem::postFocusChange() {
    auto manager = DisplayManager::shared();
    kz::postNotification(manager, DisplayManager::NSNotificationNameChangeFocuesWindow);
}

void DisplayItem::mouseEntered(const mac::NSEventRef& event) {
    NSCollectionViewItem::mouseEntered(event);
    enter();
}

void DisplayItem::enter() {
    auto panel = std::dynamic_pointer_cast<DisplayViewController>(kz::vc(collectionView()));
    if (!panel || !panel->mouseEnterEnable()) return;
    showOperateButtons(true);
    if (model_) {
        DisplayManager::shared()->setNextDisplayModel(model_);
        postFocusChange();
    }
    mouseEnter_ = true;
}

void DisplayItem::mouseMoved(const mac::NSEventRef& event) {
    NSCollectionViewItem::mouseMoved(event);
    auto eventWindow = event ? event->window() : nullptr;
    if (eventWindow == view()->window() && !mouseEnter_) enter();
}

void DisplayItem::mouseExited(const mac::NSEventRef& event) {
    NSCollectionViewItem::mouseExited(event);
    if (model_) {
        for (const auto& button : {quitBtn(), closeBtn(), miniBtn(), fullscreenBtn()}) button->setHidden(true);
        layoutOperateButtons();
    }
    if (auto defaultEntry = DisplayManager::shared()->defaultDisplayModel()) {
        DisplayManager::shared()->setNextDisplayModel(defaultEntry);
        postFocusChange();
    }
    mouseEnter_ = false;
}

}  // namespace zorvo
