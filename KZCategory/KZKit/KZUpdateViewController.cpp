#include "KZKit/KZUpdateViewController.h"

#include <algorithm>
#include <limits>

#include "AppKit/NSStringDrawing.h"
#include "AppKit/NSWindow.h"
#include "AppKit/NSWorkspace.h"
#include "KZKit/KZResources.h"
#include "KZKit/KZUpdateManager.h"
#include "KZKit/OS.h"

namespace kz {

using namespace mac;

namespace {
constexpr CGFloat kInfoWidth = 460;
constexpr CGFloat kWindowWidth = 500;
constexpr CGFloat kMaxWindowHeight = 600;

std::string text(const std::string& key) { return KitLocalizedString(key, "KZUpdateManager"); }
}  // namespace

MAC_OBJECT_IMPL(KZUpdateViewController, NSViewController, [](ObjCClass& c) {
    c.addMethod("skip", [](NSObject& self, const Value&) {
        static_cast<KZUpdateViewController&>(self).skip();
        return Value();
    });
    c.addMethod("cancel", [](NSObject& self, const Value&) {
        static_cast<KZUpdateViewController&>(self).cancel();
        return Value();
    });
    c.addMethod("update", [](NSObject& self, const Value&) {
        static_cast<KZUpdateViewController&>(self).update();
        return Value();
    });
})

void KZUpdateViewController::skip() {
    if (auto window = view()->window()) window->close();
    KZUpdateManager::setSkippedVersion(newVersion_);
}

void KZUpdateViewController::cancel() {
    if (auto window = view()->window()) window->close();
}

void KZUpdateViewController::update() {
    const auto& page = KZUpdateManager::shared()->appStoreUrl();
    if (auto url = page ? URL::make(*page) : std::nullopt) NSWorkspace::shared()->openURL(*url);
    if (auto window = view()->window()) window->close();
}

std::shared_ptr<NSVisualEffectView> KZUpdateViewController::effectView() {
    if (!effectView_) {
        effectView_ = NSVisualEffectView::make();
        effectView_->setBlendingMode(NSVisualEffectBlendingMode::behindWindow);
    }
    return effectView_;
}

std::shared_ptr<NSScrollView> KZUpdateViewController::scrollView() {
    if (!scrollView_) {
        scrollView_ = NSScrollView::make();
        scrollView_->setHasHorizontalScroller(false);
        scrollView_->setHasVerticalScroller(false);
        scrollView_->setDrawsBackground(false);
        scrollView_->setContentInsets({});
        scrollView_->setDocumentView(infoView());
    }
    return scrollView_;
}

std::shared_ptr<NSTextView> KZUpdateViewController::infoView() {
    if (!infoView_) {
        infoView_ = NSTextView::make();
        infoView_->setFont(NSFont::systemFontOfSize(13));
        infoView_->setEditable(false);
        infoView_->setDrawsBackground(false);
    }
    return infoView_;
}

std::shared_ptr<NSButton> KZUpdateViewController::makeButton(const std::string& key, const SEL& action) {
    auto button = NSButton::buttonWithTitle(text(key), shared_from_this(), action);
    button->setBezelStyle(NSBezelStyle::rounded);
    return button;
}

std::shared_ptr<NSButton> KZUpdateViewController::skipBtn() {
    if (!skipBtn_) skipBtn_ = makeButton("Skip This Version", "skip");
    return skipBtn_;
}

std::shared_ptr<NSButton> KZUpdateViewController::cancelBtn() {
    if (!cancelBtn_) cancelBtn_ = makeButton("Cancel", "cancel");
    return cancelBtn_;
}

std::shared_ptr<NSButton> KZUpdateViewController::updateBtn() {
    if (!updateBtn_) {
        updateBtn_ = makeButton("Update", "update");
        updateBtn_->setBezelColor(NSColor::controlAccentColor());
    }
    return updateBtn_;
}

void KZUpdateViewController::viewDidLoad() {
    NSViewController::viewDidLoad();
    auto root = view();
    for (const auto& subview : std::vector<std::shared_ptr<NSView>>{effectView(), scrollView(), skipBtn(), cancelBtn(), updateBtn()})
        root->addSubview(subview);
}

void KZUpdateViewController::viewDidLayout() {
    NSViewController::viewDidLayout();
    CGRect bounds = view()->bounds();
    CGFloat w = bounds.size.width;
    CGFloat h = bounds.size.height;
    effectView()->setFrame(bounds);
    for (const auto& button : {updateBtn(), cancelBtn(), skipBtn()}) button->sizeToFit();
    CGSize update = updateBtn()->frame().size;
    CGSize cancel = cancelBtn()->frame().size;
    updateBtn()->setFrameOrigin({w - 20 - update.width, 10});
    cancelBtn()->setFrameOrigin({updateBtn()->frame().minX() - cancel.width - 5, 10});
    skipBtn()->setFrameOrigin({20, 10});
    CGFloat top = updateBtn()->frame().maxY();
    scrollView()->setFrame(CGRect::make(20, top + 10, w - 40, h - top - 50));
}

void KZUpdateViewController::refreshInfo() {
    std::string notes = info_.value_or("");
    auto textView = infoView();
    textView->setString(notes);
    NSStringAttributes attributes;
    attributes.font = textView->font();
    constexpr CGFloat unlimited = std::numeric_limits<CGFloat>::max();
    CGFloat height = boundingRectWithSize(notes, {kInfoWidth, unlimited}, NSStringDrawingUsesLineFragmentOrigin, attributes).size.height;
    textView->setFrame(CGRect::make(0, 0, kInfoWidth, height));
    auto window = view()->window();
    if (!window) return;
    CGFloat windowHeight = std::min(height + (OS::is26OrLater() ? 85 : 100), kMaxWindowHeight);
    window->setFrame(CGRect::make(0, 0, kWindowWidth, windowHeight), true);
    window->center();
}

}  // namespace kz
