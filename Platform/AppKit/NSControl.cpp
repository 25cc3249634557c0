/*
 * A control keeps its value, font and state in its cell and forwards setters to it, falling back
 * to its own enabled and highlighted flags when there is no cell. Mouse tracking runs from
 * mouseDown through mouseDragged to mouseUp, which finishes a click with cellWasClicked and then
 * sendAction.
 */
#include "AppKit/NSControl.h"

#include <cstdlib>

#include "AppKit/NSApplication.h"

namespace mac {

MAC_OBJECT_IMPL(NSControl, NSView)

void NSControl::setCell(const std::shared_ptr<NSCell>& cell) {
    cell_ = cell;
    if (cell_) cell_->setControlView(self<NSView>());
    setNeedsDisplay(true);
}

bool NSControl::sendAction(const SEL& action, const std::shared_ptr<NSObject>& target) {
    // An empty selector is refused before the application is asked.
    if (action.empty()) return false;
    return NSApplication::shared()->sendAction(action, target, self<NSObject>());
}

void NSControl::setEnabled(bool enabled) {
    enabled_ = enabled;
    if (cell_) cell_->setEnabled(enabled);
    setNeedsDisplay(true);
}

void NSControl::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    if (cell_) cell_->setHighlighted(highlighted);
    setNeedsDisplay(true);
}

void NSControl::setStringValue(const std::string& value) {
    // Without a cell the value is dropped.
    if (cell_) cell_->setStringValue(value);
}

// Parses leading decimal digits: "42px" gives 42, and text with no number gives 0.
std::int64_t NSControl::integerValue() const { return std::strtoll(stringValue().c_str(), nullptr, 10); }

double NSControl::doubleValue() const { return std::strtod(stringValue().c_str(), nullptr); }

void NSControl::setFont(const NSFontRef& font) {
    if (cell_) cell_->setFont(font);
}

void NSControl::setAlignment(NSTextAlignment alignment) {
    if (cell_) cell_->setAlignment(alignment);
}

void NSControl::setLineBreakMode(NSLineBreakMode mode) {
    if (cell_) cell_->setLineBreakMode(mode);
}

void NSControl::sizeToFit() {
    if (cell_) setFrameSize(cell_->cellSize());
}

void NSControl::drawRect(const CGRect&) {
    if (cell_) cell_->drawWithFrame(bounds(), *this);
}

void NSControl::mouseDown(const NSEventRef&) {
    // Tracking only starts here, so a drag or release without a matching accepted down is ignored.
    if (!isEnabled() || !cellTracksMouse()) return;
    tracking_ = true;
    setHighlighted(true);
}

void NSControl::mouseDragged(const NSEventRef& event) {
    if (!tracking_) return;
    // The highlight follows whether the pointer, converted from window space, is inside the
    // bounds.
    setHighlighted(mouseInRect(convertPointFromView(event->locationInWindow(), nullptr), bounds()));
}

void NSControl::mouseUp(const NSEventRef& event) {
    if (!tracking_) return;
    tracking_ = false;
    setHighlighted(false);
    // Highlight and tracking are cleared first, so a release outside the bounds ends the click
    // without the action.
    if (!mouseInRect(convertPointFromView(event->locationInWindow(), nullptr), bounds())) return;
    cellWasClicked();
    sendAction(action_, target());
}

}  // namespace mac
