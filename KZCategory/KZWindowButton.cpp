#include "KZWindowButton.h"

#include "AppKit/NSApplication.h"
#include "AppKit/NSBezierPath.h"
#include "AppKit/NSGradient.h"
#include "AppKit/NSGraphicsContext.h"
#include "AppKit/NSTrackingArea.h"
#include "Dispatch/DispatchQueue.h"
#include "Foundation/NSNotificationCenter.h"
#include "KZKit/KZColor.h"
#include "KZWindowOperateView.h"

namespace kz {

using namespace mac;

MAC_OBJECT_IMPL(KZWindowButton, NSControl)

namespace {
struct Look {
    NSColorRef start, end, outline, glyph;
};

// The gradient, outline and glyph colours of a type (0-255 scale, opaque).
Look lookOf(KZWindowButtonType type) {
    switch (type) {
        case KZWindowButtonType::close: return {RGBA(255, 95, 86, 1), RGBA(255, 99, 91, 1), RGBA(226, 62, 55, 1), RGBA(118, 52, 51, 1)};
        case KZWindowButtonType::minimize: return {RGBA(255, 189, 46, 1), RGBA(255, 197, 47, 1), RGBA(223, 157, 24, 1), RGBA(153, 88, 1, 1)};
        case KZWindowButtonType::fullScreen:
        case KZWindowButtonType::exitFullScreen: return {RGBA(39, 201, 63, 1), RGBA(39, 208, 65, 1), RGBA(46, 176, 60, 1), RGBA(1, 100, 0, 1)};
    }
    return {};
}

void fillTriangle(CGPoint a, CGPoint b, CGPoint c) {
    auto path = NSBezierPath::bezierPath();
    path->moveToPoint(a);
    path->lineToPoint(b);
    path->lineToPoint(c);
    path->closePath();
    path->fill();
}

void strokeLine(CGPoint from, CGPoint to) {
    auto path = NSBezierPath::bezierPath();
    path->setLineWidth(2);
    path->moveToPoint(from);
    path->lineToPoint(to);
    path->stroke();
}
}  // namespace

std::shared_ptr<KZWindowButton> KZWindowButton::make(KZWindowButtonType type) {
    auto button = makeView<KZWindowButton>(CGRectZero);
    button->buttonType_ = type;
    return button;
}

KZWindowButton::~KZWindowButton() { stopObservingWindow(); }

void KZWindowButton::setButtonType(KZWindowButtonType type) {
    buttonType_ = type;
    setIsHover(false);
    setNeedsDisplay(true);
}

void KZWindowButton::setIgnoreMouseHover(bool ignore) {
    ignoreMouseHover_ = ignore;
    updateTrackingAreas();
}

void KZWindowButton::setIsActive(bool active) {
    isActive_ = active;
    setNeedsDisplay(true);
}

void KZWindowButton::setIsHover(bool hover) {
    isHover_ = hover;
    setNeedsDisplay(true);
}

void KZWindowButton::stopObservingWindow() {
    auto center = NSNotificationCenter::defaultCenter();
    for (const auto& observer : observers_) center->removeObserver(observer.get());
    observers_.clear();
}

void KZWindowButton::viewDidMoveToWindow() {
    NSControl::viewDidMoveToWindow();
    stopObservingWindow();
    auto w = window();
    if (!w) return;
    auto center = NSNotificationCenter::defaultCenter();
    std::weak_ptr<KZWindowButton> weak = self<KZWindowButton>();
    auto observe = [&](const char* name, std::function<void(KZWindowButton&)> react) {
        observers_.push_back(center->addObserverForName(name, w, nullptr, [weak, react](const auto&) {
            if (auto button = weak.lock()) react(*button);
        }));
    };
    observe(NSWindowDidBecomeKeyNotification, [](KZWindowButton& b) { b.setIsActive(true); });
    observe(NSWindowDidResignKeyNotification, [](KZWindowButton& b) { b.setIsActive(false); });
    observe(NSWindowDidEnterFullScreenNotification, [](KZWindowButton& b) { b.windowFullScreenChanged(true); });
    observe(NSWindowDidExitFullScreenNotification, [](KZWindowButton& b) { b.windowFullScreenChanged(false); });
}

void KZWindowButton::windowFullScreenChanged(bool fullScreen) {
    isWindowFullScreen_ = fullScreen;
    setNeedsDisplay(true);
    if (buttonType_ == KZWindowButtonType::minimize) setEnabled(!fullScreen);
    if (buttonType_ != KZWindowButtonType::fullScreen && buttonType_ != KZWindowButtonType::exitFullScreen) return;
    // Read when it runs, so quick changes end on the state the window is in.
    auto hold = self<KZWindowButton>();
    DispatchQueue::main().asyncAfter(typeChangeDelay, [hold] {
        auto wanted = hold->isWindowFullScreen_ ? KZWindowButtonType::exitFullScreen : KZWindowButtonType::fullScreen;
        if (hold->buttonType_ != wanted) hold->setButtonType(wanted);
    });
}

void KZWindowButton::updateTrackingAreas() {
    NSControl::updateTrackingAreas();
    for (auto area : std::vector(trackingAreas())) removeTrackingArea(area);
    if (!ignoreMouseHover_)
        addTrackingArea(NSTrackingArea::make(bounds(), NSTrackingMouseEnteredAndExited | NSTrackingActiveAlways, self<NSResponder>(), {}));
}

void KZWindowButton::mouseEntered(const NSEventRef& event) {
    NSControl::mouseEntered(event);
    // In a row the row shows every glyph at once.
    if (!std::dynamic_pointer_cast<KZWindowOperateView>(superview())) setIsHover(true);
}

void KZWindowButton::mouseExited(const NSEventRef& event) {
    NSControl::mouseExited(event);
    if (!std::dynamic_pointer_cast<KZWindowOperateView>(superview())) setIsHover(false);
}

void KZWindowButton::mouseDown(const NSEventRef& event) {
    if (isEnabled())
        if (auto w = window()) w->makeFirstResponder(self<NSResponder>());
    NSControl::mouseDown(event);
}

void KZWindowButton::mouseUp(const NSEventRef& event) {
    if (isEnabled() && !action().empty()) NSApplication::shared()->sendAction(action(), target(), self<NSObject>());
    NSControl::mouseUp(event);
}

void KZWindowButton::drawRect(const CGRect&) {
    if (!NSGraphicsContext::currentContext()) return;
    CGFloat w = bounds().size.width, h = bounds().size.height;
    Look look = lookOf(buttonType_);
    NSColorRef start = look.start, end = look.end, outline = look.outline;
    if (!isActive_ && !isHover_) {
        start = RGBA(79, 83, 79, 1);
        end = RGBA(75, 79, 75, 1);
        outline = RGBA(65, 65, 65, 1);
    }
    bool greyMinimize = buttonType_ == KZWindowButtonType::minimize && isWindowFullScreen_;
    if (greyMinimize) {
        start = RGBA(94, 98, 94, 1);
        end = RGBA(90, 94, 90, 1);
        outline = RGBA(80, 80, 80, 1);
    }
    auto oval = NSBezierPath::bezierPathWithOvalInRect(CGRect::make(0.5, 0.5, w - 1, h - 1));
    NSGradient::make(start, end)->drawInBezierPathRelativeCenterPosition(*oval, {0, 0});
    outline->setStroke();
    oval->setLineWidth(0.5);
    oval->stroke();
    if (greyMinimize || !isHover_) return;
    look.glyph->setStroke();
    look.glyph->setFill();
    switch (buttonType_) {
        case KZWindowButtonType::close:
            strokeLine({0.3 * w, 0.3 * h}, {0.7 * w, 0.7 * h});
            strokeLine({0.7 * w, 0.3 * h}, {0.3 * w, 0.7 * h});
            break;
        case KZWindowButtonType::minimize: {
            CGContext& ctx = NSGraphicsContext::currentContext()->cgContext();
            ctx.setShouldAntialias(false);
            strokeLine({0.25 * w, 0.5 * h}, {0.75 * w, 0.5 * h});
            ctx.setShouldAntialias(true);
            break;
        }
        case KZWindowButtonType::fullScreen:
            fillTriangle({0.25 * w, 0.75 * h}, {0.25 * w, h / 3}, {2 * w / 3, 0.75 * h});
            fillTriangle({0.75 * w, 0.25 * h}, {0.75 * w, 2 * h / 3}, {w / 3, 0.25 * h});
            break;
        case KZWindowButtonType::exitFullScreen:
            fillTriangle({0.1 * w, 0.52 * h}, {0.48 * w, 0.52 * h}, {0.48 * w, 0.9 * h});
            fillTriangle({0.9 * w, 0.48 * h}, {0.52 * w, 0.48 * h}, {0.52 * w, 0.1 * h});
            break;
    }
}

}  // namespace kz
