#include "KZScrollLabel.h"

#include <cmath>
#include <limits>

#include "AppKit/NSScreen.h"
#include "KZKit/NSView+KZHelpers.h"

namespace kz {

using namespace mac;

MAC_OBJECT_IMPL(KZScrollLabel, NSView)

namespace {
constexpr double kPause = 0.5;
const std::string kTranslationX = "transform.translation.x";
}  // namespace

void KZScrollLabel::initWithFrame(const CGRect& frame) {
    NSView::initWithFrame(frame);
    setWantsLayer(true);
    layer()->addSublayer(textLayer());
    layer()->setMasksToBounds(true);
}

const std::shared_ptr<CATextLayer>& KZScrollLabel::textLayer() const {
    if (!textLayer_) {
        textLayer_ = CATextLayer::make();
        textLayer_->setTruncationMode(kCATruncationMiddle);
        textLayer_->setWrapped(false);
        textLayer_->setFont(NSFont::systemFontOfSize(13));
        textLayer_->setFontSize(13);
        auto screen = NSScreen::mainScreen();
        textLayer_->setContentsScale(screen ? screen->backingScaleFactor() : 1.0);
    }
    return textLayer_;
}

// --- the text ---

void KZScrollLabel::setStringValue(const std::optional<std::string>& value) {
    textLayer()->setString(value.value_or(""));
    if (!value) {
        textSize_ = CGSize{};
        originFrame_ = scrollOriginFrame_ = CGRectZero;
        canScroll_ = false;
        animationDuration_ = 0;
        textLayer()->removeAllAnimations();
        setNeedsLayout(true);
        return;
    }
    NSStringAttributes attributes;
    attributes.font = font();
    constexpr CGFloat unlimited = std::numeric_limits<CGFloat>::max();
    CGSize measured = boundingRectWithSize(*value, {unlimited, unlimited}, NSStringDrawingUsesLineFragmentOrigin | NSStringDrawingUsesFontLeading, attributes).size;
    textSize_ = {std::ceil(measured.width), std::ceil(measured.height)};
    setNeedsLayout(true);
}

NSFontRef KZScrollLabel::font() const { return std::dynamic_pointer_cast<NSFont>(textLayer()->font()); }

void KZScrollLabel::setFont(const NSFontRef& font) {
    textLayer()->setFont(font);
    if (font) textLayer()->setFontSize(font->pointSize());
    setStringValue(stringValue());
}

NSColorRef KZScrollLabel::textColor() const {
    const auto& color = textLayer()->foregroundColor();
    return color ? NSColor::colorWithCGColor(*color) : nullptr;
}

void KZScrollLabel::setTextColor(const NSColorRef& color) {
    textLayer()->setForegroundColor(color ? std::optional<CGColor>(color->cgColor()) : std::nullopt);
}

NSLineBreakMode KZScrollLabel::lineBreakMode() const {
    const std::string& mode = textLayer()->truncationMode();
    if (mode == kCATruncationStart) return NSLineBreakMode::byTruncatingHead;
    if (mode == kCATruncationEnd) return NSLineBreakMode::byTruncatingTail;
    return NSLineBreakMode::byTruncatingMiddle;
}

void KZScrollLabel::setLineBreakMode(NSLineBreakMode mode) {
    switch (mode) {
        case NSLineBreakMode::byTruncatingHead: textLayer()->setTruncationMode(kCATruncationStart); break;
        case NSLineBreakMode::byTruncatingTail: textLayer()->setTruncationMode(kCATruncationEnd); break;
        case NSLineBreakMode::byTruncatingMiddle: textLayer()->setTruncationMode(kCATruncationMiddle); break;
        default: break;  // wrapping and clipping have no counterpart on one truncated line
    }
}

CGSize KZScrollLabel::sizeToFit() {
    setFrameSize(textSize_);
    setNeedsLayout(true);
    return textSize_;
}

// --- layout and the pointer ---

void KZScrollLabel::layout() {
    NSView::layout();
    auto self = this->self<KZScrollLabel>();
    if (!stringValue()) {
        textLayer()->setFrame(CGRectZero);
        removeAllTrackingAreas(self);
        return;
    }
    CGFloat w = bounds().size.width, h = bounds().size.height;
    CGFloat y = (h - textSize_.height) / 2;
    textLayer()->setFrame(CGRect::make(0, y, w, textSize_.height));
    scrollOriginFrame_ = CGRect::make(0, y, textSize_.width, textSize_.height);
    originFrame_ = textLayer()->frame();
    canScroll_ = textSize_.width > w;
    animationDuration_ = (textSize_.width - w) / static_cast<double>(speed_);
    removeAllTrackingAreas(self);
    addMouseTracking(self);
}

void KZScrollLabel::mouseEntered(const NSEventRef& event) {
    NSView::mouseEntered(event);
    if (!canScroll_ || !isScrollEnable_) return;
    textLayer()->setFrame(scrollOriginFrame_);
    textLayer()->removeAllAnimations();
    textLayer()->addAnimation(createScrollAnimation(), kScrollKey);
}

void KZScrollLabel::mouseExited(const NSEventRef& event) {
    NSView::mouseExited(event);
    dropPendingRestart();
    if (!canScroll_ || !isScrollEnable_) return;
    textLayer()->setFrame(originFrame_);
    textLayer()->removeAllAnimations();
}

void KZScrollLabel::mouseDown(const NSEventRef& event) {
    NSView::mouseDown(event);
    if (clickHandler_) clickHandler_(*this);
}

// --- the slides ---

std::shared_ptr<CABasicAnimation> KZScrollLabel::slide(CGFloat toValue) {
    auto animation = CABasicAnimation::animationWithKeyPath(kTranslationX);
    animation->setDuration(animationDuration_);
    animation->setRemovedOnCompletion(false);
    animation->setFillMode(kCAFillModeForwards);
    animation->setTimingFunction(CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionLinear));
    animation->setToValue(toValue);
    animation->setDelegate(self<KZScrollLabel>());
    return animation;
}

std::shared_ptr<CABasicAnimation> KZScrollLabel::createScrollAnimation() { return slide(bounds().size.width - textLayer()->bounds().size.width); }

std::shared_ptr<CABasicAnimation> KZScrollLabel::createReverseScrollAnimation() { return slide(0); }

void KZScrollLabel::animationDidStop(const std::shared_ptr<CAAnimation>& animation, bool finished) {
    if (!finished) {
        textLayer()->setFrame(originFrame_);
        textLayer()->removeAllAnimations();
        return;
    }
    if (animation == textLayer()->animationForKey(kScrollKey)) {
        // The forward slide stays on the layer, holding the shifted text until the slide back.
        restartAfterPause(&KZScrollLabel::createReverseScrollAnimation, kReverseScrollKey);
    } else if (animation == textLayer()->animationForKey(kReverseScrollKey)) {
        textLayer()->removeAllAnimations();
        restartAfterPause(&KZScrollLabel::createScrollAnimation, kScrollKey);
    }
}

void KZScrollLabel::restartAfterPause(std::shared_ptr<CABasicAnimation> (KZScrollLabel::*make)(), const char* key) {
    dropPendingRestart();
    std::weak_ptr<KZScrollLabel> weak = self<KZScrollLabel>();
    pendingRestart_ = DispatchWorkItem::make([weak, make, key] {
        if (auto label = weak.lock()) {
            label->pendingRestart_.reset();
            label->textLayer()->addAnimation(((*label).*make)(), key);
        }
    });
    DispatchQueue::main().asyncAfter(kPause, pendingRestart_);
}

void KZScrollLabel::dropPendingRestart() {
    if (pendingRestart_) pendingRestart_->cancel();
    pendingRestart_.reset();
}

}  // namespace kz
