#include "KZWindowOperateView.h"

#include "AppKit/NSTrackingArea.h"
#include "AppKit/NSWindow.h"
#include "Dispatch/DispatchQueue.h"
#include "KZKit/OS.h"

namespace kz {

using namespace mac;

namespace {
constexpr const char* kClickedSelector = "opreateButtonClicked:";
constexpr double kFullScreenCheckDelay = 0.5;
}  // namespace

MAC_OBJECT_IMPL(KZWindowOperateView, NSView, [](ObjCClass& c) {
    c.addMethod(kClickedSelector, [](NSObject& self, const Value& sender) {
        static_cast<KZWindowOperateView&>(self).opreateButtonClicked(std::dynamic_pointer_cast<KZWindowButton>(sender.object()));
        return Value();
    });
})

std::shared_ptr<KZWindowOperateView> KZWindowOperateView::make(std::optional<std::vector<KZWindowButtonType>> buttonTypes) {
    auto view = makeView<KZWindowOperateView>(CGRectZero);
    view->buttonTypes_ = std::move(buttonTypes);
    view->addBtns();
    return view;
}

CGFloat KZWindowOperateView::buttonWH() { return OS::is26OrLater() ? 14.5 : 13; }
CGFloat KZWindowOperateView::buttonMargin() { return OS::is26OrLater() ? 9 : 7.5; }

void KZWindowOperateView::setButtonTypes(std::optional<std::vector<KZWindowButtonType>> types) {
    buttonTypes_ = std::move(types);
    addBtns();
}

std::vector<std::shared_ptr<KZWindowButton>> KZWindowOperateView::buttons() const {
    std::vector<std::shared_ptr<KZWindowButton>> found;
    for (const auto& subview : subviews())
        if (auto button = std::dynamic_pointer_cast<KZWindowButton>(subview)) found.push_back(button);
    return found;
}

std::shared_ptr<KZWindowButton> KZWindowOperateView::button(KZWindowButtonType type) const {
    for (const auto& b : buttons())
        if (b->buttonType() == type) return b;
    return nullptr;
}

void KZWindowOperateView::addBtns() {
    for (auto subview : std::vector(subviews())) subview->removeFromSuperview();
    if (!buttonTypes_) return;
    for (auto type : *buttonTypes_) {
        if (type == KZWindowButtonType::exitFullScreen) continue;
        auto b = KZWindowButton::make(type);
        b->setIsActive(true);
        b->setTarget(self<NSObject>());
        b->setAction(kClickedSelector);
        addSubview(b);
    }
    // Every listed type keeps its share of the width, also the skipped ones.
    CGFloat width = (buttonWH() + buttonMargin()) * static_cast<CGFloat>(buttonTypes_->size()) - buttonMargin();
    setFrameSize({width, 15});
    setNeedsLayout(true);
}

void KZWindowOperateView::layout() {
    NSView::layout();
    CGFloat x = 0, side = buttonWH();
    CGFloat y = (bounds().size.height - side) / 2;
    for (const auto& b : buttons()) {
        b->setFrame(CGRect::make(x, y, side, side));
        x = b->frame().maxX() + buttonMargin();
    }
}

void KZWindowOperateView::updateTrackingAreas() {
    NSView::updateTrackingAreas();
    for (auto area : std::vector(trackingAreas())) removeTrackingArea(area);
    addTrackingArea(NSTrackingArea::make(bounds(), NSTrackingMouseEnteredAndExited | NSTrackingActiveAlways, self<NSResponder>()));
}

void KZWindowOperateView::setHover(bool hover) {
    for (const auto& b : buttons()) b->setIsHover(hover);
}

void KZWindowOperateView::mouseEntered(const NSEventRef& event) {
    NSView::mouseEntered(event);
    setHover(true);
}

void KZWindowOperateView::mouseExited(const NSEventRef& event) {
    NSView::mouseExited(event);
    setHover(false);
}

void KZWindowOperateView::opreateButtonClicked(const std::shared_ptr<KZWindowButton>& sender) {
    if (!sender) return;
    auto w = window();
    switch (sender->buttonType()) {
        case KZWindowButtonType::close:
            if (w) w->performClose(sender);
            break;
        case KZWindowButtonType::minimize:
            if (w) w->performMiniaturize(sender);
            break;
        case KZWindowButtonType::fullScreen:
        case KZWindowButtonType::exitFullScreen:
            // The button follows the window's notice of the change; without a window only its type turns.
            if (w) {
                w->toggleFullScreen(sender);
            } else {
                auto turned = sender->buttonType() == KZWindowButtonType::fullScreen ? KZWindowButtonType::exitFullScreen : KZWindowButtonType::fullScreen;
                DispatchQueue::main().asyncAfter(KZWindowButton::typeChangeDelay, [sender, turned] { sender->setButtonType(turned); });
            }
            break;
    }
    setHover(false);
    if (operateHandler_) operateHandler_(sender->buttonType());
}

void KZWindowOperateView::viewDidMoveToWindow() {
    NSView::viewDidMoveToWindow();
    auto self = this->self<KZWindowOperateView>();
    DispatchQueue::main().asyncAfter(kFullScreenCheckDelay, [self] {
        auto w = self->window();
        if (!w || !(w->styleMask() & NSWindowStyleMaskFullScreen)) return;
        if (auto b = self->button(KZWindowButtonType::fullScreen)) b->setButtonType(KZWindowButtonType::exitFullScreen);
    });
}

}  // namespace kz
