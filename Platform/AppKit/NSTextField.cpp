#include "AppKit/NSTextField.h"

#include "AppKit/NSGraphicsContext.h"
#include "AppKit/NSWindow.h"

namespace mac {

MAC_OBJECT_IMPL(NSTextFieldCell, NSCell)
MAC_OBJECT_IMPL(NSTextField, NSControl)

void NSTextFieldCell::setTextColor(const NSColorRef& color) {
    textColor_ = color;
    changed();
}

void NSTextFieldCell::setBackgroundColor(const NSColorRef& color) {
    backgroundColor_ = color;
    changed();
}

void NSTextFieldCell::setDrawsBackground(bool draws) {
    drawsBackground_ = draws;
    changed();
}

void NSTextFieldCell::setPlaceholderString(const std::string& placeholder) {
    placeholder_ = placeholder;
    changed();
}

NSStringAttributes NSTextFieldCell::textAttributes() const {
    NSStringAttributes a = NSCell::textAttributes();
    if (textColor_ && isEnabled()) a.foregroundColor = textColor_;
    return a;
}

void NSTextFieldCell::drawWithFrame(const CGRect& frame, NSView& view) {
    auto ctx = NSGraphicsContext::currentContext();
    if (ctx && (isBezeled() || isBordered() || drawsBackground())) {
        CGContext& cg = ctx->cgContext();
        if (drawsBackground() || isBezeled()) {
            cg.setFillColor((backgroundColor_ ? backgroundColor_ : NSColor::textBackgroundColor())->cgColor());
            cg.fill(frame);
        }
        if (isBezeled() || isBordered()) {
            cg.setStrokeColor(NSColor::separatorColor()->cgColor());
            cg.setLineWidth(1);
            cg.stroke(CGRectInset(frame, 0.5, 0.5));
        }
    }
    drawInteriorWithFrame(frame, view);
}

void NSTextFieldCell::drawInteriorWithFrame(const CGRect& frame, NSView& view) {
    auto field = dynamic_cast<NSTextField*>(&view);
    if (field && field->currentEditor()) return;  // the field editor shows the text while editing
    CGRect r = drawingRectForBounds(frame);
    if (!stringValue().empty()) {
        drawInRect(stringValue(), r, textAttributes());
    } else if (!placeholder_.empty()) {
        NSStringAttributes a = textAttributes();
        a.foregroundColor = NSColor::tertiaryLabelColor();
        drawInRect(placeholder_, r, a);
    }
}

void NSTextField::initWithFrame(const CGRect& frame) {
    NSControl::initWithFrame(frame);
    auto cell = NSTextFieldCell::make();
    cell->setEditable(true);
    cell->setBezeled(true);
    cell->setScrollable(true);
    setCell(cell);
}

std::shared_ptr<NSTextField> NSTextField::labelWithString(const std::string& text) {
    auto field = make();
    field->setEditable(false);
    field->setSelectable(false);
    field->setBezeled(false);
    field->setBordered(false);
    field->setDrawsBackground(false);
    field->cell()->setScrollable(false);
    field->setLineBreakMode(NSLineBreakMode::byClipping);
    field->setStringValue(text);
    field->sizeToFit();
    return field;
}

std::shared_ptr<NSTextField> NSTextField::textFieldWithString(const std::string& text) {
    auto field = make();
    field->setStringValue(text);
    field->sizeToFit();
    return field;
}

std::shared_ptr<NSTextField> NSTextField::wrappingLabelWithString(const std::string& text) {
    auto field = labelWithString(text);
    field->cell()->setWraps(true);
    return field;
}

NSColorRef NSTextField::textColor() const { return textFieldCell() ? textFieldCell()->textColor() : nullptr; }
void NSTextField::setTextColor(const NSColorRef& color) {
    if (auto c = textFieldCell()) c->setTextColor(color);
}
NSColorRef NSTextField::backgroundColor() const { return textFieldCell() ? textFieldCell()->backgroundColor() : nullptr; }
void NSTextField::setBackgroundColor(const NSColorRef& color) {
    if (auto c = textFieldCell()) c->setBackgroundColor(color);
}
bool NSTextField::drawsBackground() const { return textFieldCell() && textFieldCell()->drawsBackground(); }
void NSTextField::setDrawsBackground(bool draws) {
    if (auto c = textFieldCell()) c->setDrawsBackground(draws);
}
std::string NSTextField::placeholderString() const { return textFieldCell() ? textFieldCell()->placeholderString() : std::string(); }
void NSTextField::setPlaceholderString(const std::string& placeholder) {
    if (auto c = textFieldCell()) c->setPlaceholderString(placeholder);
}

bool NSTextField::becomeFirstResponder() {
    // As in AppKit, the field hands the keyboard straight to the field editor.
    if (!currentEditor()) beginEditing(nullptr);
    return true;
}

void NSTextField::mouseDown(const NSEventRef& event) {
    // A label takes no clicks: they go to what lies behind it, as an image view's do.
    if (!isEnabled() || !isSelectable()) return NSResponder::mouseDown(event);
    if (currentEditor()) return;
    if (cell()->hitTestForEvent(event, bounds(), *this) & NSCellHitEditableTextArea) beginEditing(event);
}

void NSTextField::beginEditing(const NSEventRef& event) {
    auto w = window();
    if (!w || !cell()) return;
    auto editor = w->fieldEditor();
    editor_ = editor;
    auto me = self<NSTextField>();
    std::shared_ptr<NSTextDelegate> asDelegate(me, static_cast<NSTextDelegate*>(this));
    if (event) {
        cell()->editWithFrame(bounds(), *this, *editor, asDelegate, event);
    } else {
        cell()->selectWithFrame(bounds(), *this, *editor, asDelegate, 0, static_cast<std::int64_t>(stringValue().size()));
    }
    setNeedsDisplay(true);
    post(NSControlTextDidBeginEditingNotification);
}

void NSTextField::textDidChange(NSText&) { post(NSControlTextDidChangeNotification); }

void NSTextField::textDidEndEditing(NSText& editor, std::uint16_t endingKeyCode) {
    if (!currentEditor()) return;
    auto hold = self<NSTextField>();
    cell()->endEditing(editor);
    editor_.reset();
    setNeedsDisplay(true);
    post(NSControlTextDidEndEditingNotification);
    if (auto w = window(); w && w->firstResponder().get() == &editor) w->makeFirstResponder(nullptr);
    if (endingKeyCode == NSTextKeyReturn || endingKeyCode == NSTextKeyEnter) sendAction(action(), target());
}

void NSTextField::post(const char* name) {
    auto notification = NSNotification::make(name, self<NSObject>());
    if (auto d = delegate()) {
        std::string n = name;
        if (n == NSControlTextDidBeginEditingNotification) d->controlTextDidBeginEditing(notification);
        if (n == NSControlTextDidChangeNotification) d->controlTextDidChange(notification);
        if (n == NSControlTextDidEndEditingNotification) d->controlTextDidEndEditing(notification);
    }
    NSNotificationCenter::defaultCenter()->postNotification(notification);
}

}  // namespace mac
