#include "AppKit/NSText.h"

#include <algorithm>
#include <cmath>

#include "AppKit/NSGraphicsContext.h"
#include "AppKit/NSWindow.h"

namespace mac {

MAC_OBJECT_IMPL(NSText, NSView)

namespace {
bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }
}  // namespace

void NSText::setString(const std::string& text) {
    text_ = text;
    setSelectedRange(static_cast<std::int64_t>(text_.size()), 0);
    setNeedsDisplay(true);
}

void NSText::setSelectedRange(std::int64_t start, std::int64_t length) {
    auto size = static_cast<std::int64_t>(text_.size());
    start = std::clamp<std::int64_t>(start, 0, size);
    length = std::clamp<std::int64_t>(length, 0, size - start);
    while (start > 0 && start < size && isContinuation(text_[start])) --start;
    std::int64_t end = start + length;
    while (end < size && isContinuation(text_[end])) ++end;
    selectionStart_ = start;
    selectionLength_ = end - start;
    setNeedsDisplay(true);
}

void NSText::setAttributes(const NSStringAttributes& attributes) {
    attributes_ = attributes;
    setNeedsDisplay(true);
}

std::int64_t NSText::previousBoundary(std::int64_t at) const {
    if (at <= 0) return 0;
    --at;
    while (at > 0 && isContinuation(text_[at])) --at;
    return at;
}

std::int64_t NSText::nextBoundary(std::int64_t at) const {
    auto size = static_cast<std::int64_t>(text_.size());
    if (at >= size) return size;
    ++at;
    while (at < size && isContinuation(text_[at])) ++at;
    return at;
}

namespace {
// The line-fragment padding before the text, as cells draw it.
constexpr CGFloat kPadding = 2;
}  // namespace

std::int64_t NSText::characterIndexForPoint(CGPoint point) const {
    std::int64_t best = 0;
    CGFloat bestDistance = std::fabs(point.x - kPadding);
    for (std::int64_t at = nextBoundary(0); at > best; at = nextBoundary(at)) {
        CGFloat x = kPadding + sizeWithAttributes(text_.substr(0, static_cast<std::size_t>(at)), attributes_).width;
        if (std::fabs(point.x - x) < bestDistance) {
            bestDistance = std::fabs(point.x - x);
            best = at;
        }
        if (at >= static_cast<std::int64_t>(text_.size())) break;
    }
    return best;
}

void NSText::changed() {
    setNeedsDisplay(true);
    if (auto d = delegate()) d->textDidChange(*this);
}

void NSText::insertText(const std::string& text) {
    text_.replace(static_cast<std::size_t>(selectionStart_), static_cast<std::size_t>(selectionLength_), text);
    selectionStart_ += static_cast<std::int64_t>(text.size());
    selectionLength_ = 0;
    changed();
}

void NSText::deleteBackward() {
    if (selectionLength_ == 0) {
        if (selectionStart_ == 0) return;
        std::int64_t from = previousBoundary(selectionStart_);
        selectionLength_ = selectionStart_ - from;
        selectionStart_ = from;
    }
    insertText("");
}

void NSText::deleteForward() {
    if (selectionLength_ == 0) {
        if (selectionStart_ >= static_cast<std::int64_t>(text_.size())) return;
        selectionLength_ = nextBoundary(selectionStart_) - selectionStart_;
    }
    insertText("");
}

void NSText::keyDown(const NSEventRef& event) {
    switch (event->keyCode()) {
        case NSTextKeyDelete: return deleteBackward();
        case NSTextKeyForwardDelete: return deleteForward();
        case NSTextKeyLeft: return setSelectedRange(selectionLength_ ? selectionStart_ : previousBoundary(selectionStart_), 0);
        case NSTextKeyRight: return setSelectedRange(selectionLength_ ? selectionStart_ + selectionLength_ : nextBoundary(selectionStart_), 0);
        case NSTextKeyReturn:
        case NSTextKeyEnter:
        case NSTextKeyTab:
        case NSTextKeyEscape: return end(event->keyCode());
        default: break;
    }
    if (event->modifierFlags() & (NSEventModifierFlagCommand | NSEventModifierFlagControl)) return NSView::keyDown(event);
    std::string typed = event->characters();
    typed.erase(std::remove_if(typed.begin(), typed.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }),
                typed.end());
    if (!typed.empty()) insertText(typed);
}

bool NSText::resignFirstResponder() {
    end(0);
    return true;
}

void NSText::end(std::uint16_t keyCode) {
    if (ending_) return;
    ending_ = true;
    auto hold = self<NSText>();
    if (auto d = delegate()) d->textDidEndEditing(*this, keyCode);
    ending_ = false;
}

void NSText::drawRect(const CGRect&) {
    auto ctx = NSGraphicsContext::currentContext();
    if (!ctx) return;
    drawAtPoint(text_, {kPadding, 0}, attributes_);
    // The caret: a thin bar after the text before the selection's start.
    CGFloat x = kPadding + sizeWithAttributes(text_.substr(0, static_cast<std::size_t>(selectionStart_)), attributes_).width;
    CGFloat h = attributes_.font ? attributes_.font->lineHeight() : NSFont::systemFontOfSize(NSFont::systemFontSize())->lineHeight();
    ctx->cgContext().setFillColor((attributes_.foregroundColor ? attributes_.foregroundColor : NSColor::textColor())->cgColor());
    ctx->cgContext().fill(CGRect::make(x, 0, 1, h));
}

}  // namespace mac
