/*
 * Builds the permission window's content: a blurred background, a title naming the application, a
 * Finder button, the box of rows, and the tutorial, Quit and Skip buttons. loadView adds every
 * lazily made subview once. viewDidLayout places them from the top, sizing the box from the count
 * of authTypes_ and from itemHeight_ and itemSpace_. reloadItems rebuilds one KZPermissionItem per
 * model and resizes the window to match. refreshStates updates each row's grant and calls
 * allAuthPassedHandler_ when every row holds it. The buttons forward to the quit and skip
 * handlers.
 */
#include "KZPermission/KZPermissionViewController.h"

#include <algorithm>

#include "AppKit/NSApplication.h"
#include "AppKit/NSWindow.h"
#include "AppKit/NSWorkspace.h"
#include "Foundation/NSBundle.h"
#include "KZKit/KZResources.h"
#include "KZPermission/KZPermissionItem.h"
#include "KZPermission/KZPermissionManager.h"
#include "KZPermission/KZPermissionView.h"

namespace kz {

namespace {
// The root view's starting size; reloadItems then sets the window height from the row count.
constexpr mac::CGFloat kWidth = 600, kHeight = 300;
// What the window needs besides the rows: the header above the box and the buttons below it.
constexpr mac::CGFloat kChromeHeight = 180;
// Horizontal margin of the title and box.
constexpr mac::CGFloat kSideMargin = 40;
constexpr mac::CGFloat kTitleTop = 60;
// Rows are inset this much on each side of the box's content area.
constexpr mac::CGFloat kRowInset = 30;

// Wraps a member action as a runtime method that ignores its argument and returns an empty value.
template <void (KZPermissionViewController::*Action)()>
mac::IMP actionOf() {
    return [](mac::NSObject& self, const mac::Value&) {
        (static_cast<KZPermissionViewController&>(self).*Action)();
        return mac::Value();
    };
}

// The control's natural size, used for the buttons under the box.
mac::CGSize fitting(const mac::NSControl& control) { return control.cell()->cellSize(); }
}  // namespace

// The names must match the action strings given to openBtn and makeButton.
MAC_OBJECT_IMPL(KZPermissionViewController, mac::NSViewController, [](mac::ObjCClass& c) {
    c.addMethod("displayInFinder", actionOf<&KZPermissionViewController::displayInFinder>());
    c.addMethod("lookTutorialVideo", actionOf<&KZPermissionViewController::lookTutorialVideo>());
    c.addMethod("quitApp", actionOf<&KZPermissionViewController::quitApp>());
    c.addMethod("skip", actionOf<&KZPermissionViewController::skip>());
})

std::shared_ptr<mac::NSVisualEffectView> KZPermissionViewController::effectView() {
    if (!effectView_) {
        effectView_ = mac::NSVisualEffectView::make();
        // Blends with what lies behind the window.
        effectView_->setBlendingMode(mac::NSVisualEffectBlendingMode::behindWindow);
    }
    return effectView_;
}

std::shared_ptr<mac::NSTextField> KZPermissionViewController::titleLabel() {
    if (!titleLabel_) {
        // Uses localizedFormat, so the title carries the application's name.
        titleLabel_ = mac::NSTextField::wrappingLabelWithString(KZPermissionManager::localizedFormat("Permission sub Title"));
        titleLabel_->setFont(mac::NSFont::systemFontOfSize(15));
        titleLabel_->setAlignment(mac::NSTextAlignment::center);
    }
    return titleLabel_;
}

std::shared_ptr<mac::NSButton> KZPermissionViewController::openBtn() {
    if (!openBtn_) {
        auto image = KitImage("KZPermissionManager", "search_finder@2x.png");
        // A template image is tinted by AppKit to suit the appearance.
        image->setTemplate(true);
        openBtn_ = mac::NSButton::buttonWithImage(image, self<mac::NSObject>(), "displayInFinder");
        openBtn_->setBordered(false);
        openBtn_->setToolTip(KZPermissionManager::localized("Display in Finder"));
    }
    return openBtn_;
}

std::shared_ptr<KZPermissionBoxView> KZPermissionViewController::box() {
    if (!box_) box_ = KZPermissionBoxView::make();
    return box_;
}

std::shared_ptr<mac::NSButton> KZPermissionViewController::makeButton(const std::string& titleKey, const char* action) {
    return mac::NSButton::buttonWithTitle(KZPermissionManager::localized(titleKey), self<mac::NSObject>(), action);
}

std::shared_ptr<mac::NSButton> KZPermissionViewController::lookBtn() {
    if (!lookBtn_) {
        lookBtn_ = makeButton("View permission setting tutorail", "lookTutorialVideo");
        lookBtn_->setBezelColor(mac::NSColor::controlAccentColor());
        auto link = KZPermissionManager::shared()->tutorialLink();
        // Visibility is decided once, when the button is made; a tutorial link set later does not
        // show it.
        lookBtn_->setHidden(!link || link->empty());
    }
    return lookBtn_;
}

std::shared_ptr<mac::NSButton> KZPermissionViewController::quitBtn() {
    if (!quitBtn_) quitBtn_ = makeButton("Quit App", "quitApp");
    return quitBtn_;
}

std::shared_ptr<mac::NSButton> KZPermissionViewController::skipBtn() {
    if (!skipBtn_) skipBtn_ = makeButton("Skip", "skip");
    return skipBtn_;
}

// Subviews are added back to front, so the effect view stays behind everything.
void KZPermissionViewController::loadView() {
    auto root = KZPermissionView::make(mac::CGRect::make(0, 0, kWidth, kHeight));
    for (const std::shared_ptr<mac::NSView>& view : std::initializer_list<std::shared_ptr<mac::NSView>>{
             effectView(), titleLabel(), openBtn(), box(), lookBtn(), quitBtn(), skipBtn()})
        root->addSubview(view);
    setView(root);
}

void KZPermissionViewController::viewDidLayout() {
    mac::NSViewController::viewDidLayout();
    auto root = view();
    mac::CGFloat width = root->bounds().size.width;
    effectView()->setFrame(root->bounds());
    openBtn()->setFrame(mac::CGRect::make(width - 26, 8, 18, 18));

    auto title = titleLabel();
    // Measures the wrapped title at the width between the margins, with an unbounded height; max
    // keeps the width from going negative.
    mac::CGSize titleSize = title->cell()->cellSizeForBounds(mac::CGRect::make(0, 0, std::max(0.0, width - 2 * kSideMargin), 1e7));
    title->setFrame(mac::CGRect::make((width - titleSize.width) / 2, kTitleTop, titleSize.width, titleSize.height));

    auto n = static_cast<mac::CGFloat>(authTypes_.size());
    // Height is one gap more than rows: with 3 rows, itemSpace_ 10 and itemHeight_ 60, it is 4 ×
    // 10 + 3 × 60 = 220.
    mac::CGRect boxFrame = mac::CGRect::make(kSideMargin, title->frame().maxY() + 20, width - 2 * kSideMargin, (n + 1) * itemSpace_ + n * itemHeight_);
    box()->setFrame(boxFrame);
    // Lays out the box now, so its content view's bounds match the new frame before the rows are
    // placed.
    box()->layoutSubtreeIfNeeded();

    // Rows from the top of the box's content area, whichever way it counts.
    auto content = box()->contentView();
    mac::CGRect area = content->bounds();
    mac::CGFloat y = itemSpace_;
    for (const auto& item : items()) {
        // In a flipped content view the row's top is origin + y; otherwise it counts down from
        // maxY.
        mac::CGFloat top = content->isFlipped() ? area.origin.y + y : area.maxY() - y - itemHeight_;
        item->setFrame(mac::CGRect::make(area.origin.x + kRowInset, top, std::max(0.0, area.size.width - 2 * kRowInset), itemHeight_));
        y += itemHeight_ + itemSpace_;
    }

    // Buttons sit 10 points below the box: tutorial at its left edge, Skip at its right edge, Quit
    // 5 points left of Skip.
    mac::CGFloat buttonsTop = boxFrame.maxY() + 10;
    mac::CGSize look = fitting(*lookBtn()), skip = fitting(*skipBtn()), quit = fitting(*quitBtn());
    lookBtn()->setFrame(mac::CGRect::make(boxFrame.origin.x, buttonsTop, look.width, look.height));
    mac::CGRect skipFrame = mac::CGRect::make(boxFrame.maxX() - skip.width, buttonsTop, skip.width, skip.height);
    skipBtn()->setFrame(skipFrame);
    quitBtn()->setFrame(mac::CGRect::make(skipFrame.origin.x - 5 - quit.width, buttonsTop, quit.width, quit.height));
}

std::vector<std::shared_ptr<KZPermissionItem>> KZPermissionViewController::items() const {
    std::vector<std::shared_ptr<KZPermissionItem>> rows;
    // Empty until the box exists.
    if (!box_) return rows;
    for (const auto& view : box_->contentView()->subviews())
        if (auto row = std::dynamic_pointer_cast<KZPermissionItem>(view)) rows.push_back(row);
    return rows;
}

void KZPermissionViewController::reloadItems() {
    // Calling view() loads it first, so the box exists before rows are added.
    view();
    // Old rows are removed, so repeated reloads do not stack them.
    for (const auto& row : items()) row->removeFromSuperview();
    for (const auto& model : authTypes_) {
        auto row = KZPermissionItem::make();
        row->setModel(model);
        row->configure(model);
        box()->contentView()->addSubview(row);
    }
    if (auto window = view()->window()) {
        auto n = static_cast<mac::CGFloat>(authTypes_.size());
        mac::CGRect frame = window->frame();
        // The header and buttons plus the box: with the example above, 180 + 3 × 60 + 4 × 10 =
        // 400.
        frame.size.height = kChromeHeight + n * itemHeight_ + (n + 1) * itemSpace_;
        window->setFrame(frame, true);
    }
    view()->setNeedsLayout(true);
}

void KZPermissionViewController::refreshStates() {
    // With no rows, allGranted stays true and the handler fires.
    bool allGranted = true;
    auto manager = KZPermissionManager::shared();
    for (const auto& row : items()) {
        // A row without a model counts as missing.
        bool granted = row->model() && manager->isGranted(row->model()->authType());
        row->showGrant(granted);
        allGranted = allGranted && granted;
    }
    if (allGranted && allAuthPassedHandler_) allAuthPassedHandler_();
}

void KZPermissionViewController::displayInFinder() {
    // Reveals the application's own bundle in Finder.
    mac::NSWorkspace::shared()->activateFileViewerSelectingURLs({mac::URL::fileURL(mac::NSBundle::main()->bundlePath(), true)});
}

void KZPermissionViewController::lookTutorialVideo() {
    auto link = KZPermissionManager::shared()->tutorialLink();
    // No link, or one without a scheme, opens nothing.
    if (!link) return;
    auto url = mac::URL::make(*link);
    if (url && !url->scheme().empty()) mac::NSWorkspace::shared()->openURL(*url);
}

void KZPermissionViewController::quitApp() {
    if (quitHandler_) quitHandler_();
    // Terminates after the handler, whether or not one is set.
    mac::NSApplication::shared()->terminate(nullptr);
}

void KZPermissionViewController::skip() {
    // Only the handler acts; the window stays open unless the handler closes it.
    if (skipHandler_) skipHandler_();
}

}  // namespace kz
