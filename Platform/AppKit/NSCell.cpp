/*
 * Implements the base cell. It stores the text, image, font, alignment, line-break mode and flags,
 * and each setter that affects appearance calls changed(), which marks the weakly held control
 * view for redraw when that view still exists. Measuring (textSize, cellSize, cellSizeForBounds)
 * and placing (drawingRectForBounds) share the same insets: 2 points of text padding on each side,
 * plus 2 more when bordered or bezeled. The reported sizes therefore match the area the text is
 * drawn in. Editing lays a field editor over the frame with the cell's attributes and text, and
 * endEditing copies the edited string back and removes the editor.
 */
#include "AppKit/NSCell.h"

#include <algorithm>
#include <cmath>

#include "AppKit/NSText.h"
#include "AppKit/NSView.h"
#include "AppKit/NSWindow.h"

namespace mac {

MAC_OBJECT_IMPL(NSCell, NSObject)

namespace {
// The line-fragment padding on both sides of a cell's text, and the room a border or bezel takes.
constexpr CGFloat kTextInsetX = 2;
constexpr CGFloat kFrameInset = 2;
}  // namespace

// Only stores the text, without calling changed().
void NSCell::initTextCell(const std::string& text) { string_ = text; }

void NSCell::initImageCell(const NSImageRef& image) { image_ = image; }

void NSCell::changed() const {
    if (auto view = controlView()) view->setNeedsDisplay(true);
}

void NSCell::setStringValue(const std::string& value) {
    // Equal text returns early, so setting the same value causes no redraw.
    if (value == string_) return;
    string_ = value;
    changed();
}

void NSCell::setImage(const NSImageRef& image) {
    image_ = image;
    changed();
}

void NSCell::setFont(const NSFontRef& font) {
    font_ = font;
    changed();
}

void NSCell::setAlignment(NSTextAlignment alignment) {
    alignment_ = alignment;
    changed();
}

void NSCell::setLineBreakMode(NSLineBreakMode mode) {
    lineBreakMode_ = mode;
    changed();
}

void NSCell::setEnabled(bool enabled) {
    enabled_ = enabled;
    changed();
}

void NSCell::setHighlighted(bool highlighted) {
    if (highlighted == highlighted_) return;
    highlighted_ = highlighted;
    changed();
}

void NSCell::setState(NSControlStateValue state) {
    // Any positive value becomes On and any negative value Mixed (5 → On, -3 → Mixed), so the
    // state is always one of the three constants.
    state_ = state > 0 ? NSControlStateValueOn : state < 0 ? NSControlStateValueMixed : NSControlStateValueOff;
    changed();
}

// Editability alone causes no redraw.
void NSCell::setEditable(bool editable) { editable_ = editable; }

void NSCell::setScrollable(bool scrollable) {
    scrollable_ = scrollable;
    changed();
}

// Scrollable overrides the line-break mode: a scrollable cell never reports wrapping.
bool NSCell::wraps() const {
    return !scrollable_ && (lineBreakMode_ == NSLineBreakMode::byWordWrapping || lineBreakMode_ == NSLineBreakMode::byCharWrapping);
}

// Turning wrapping on also turns scrolling off, so wraps() becomes true. Turning it off sets
// clipping and leaves scrollable as it was.
void NSCell::setWraps(bool wraps) {
    if (wraps) scrollable_ = false;
    lineBreakMode_ = wraps ? NSLineBreakMode::byWordWrapping : NSLineBreakMode::byClipping;
    changed();
}

void NSCell::setBordered(bool bordered) {
    bordered_ = bordered;
    changed();
}

void NSCell::setBezeled(bool bezeled) {
    bezeled_ = bezeled;
    changed();
}

// A missing font falls back to the system font at the system size. Disabled text uses the tertiary
// label colour.
NSStringAttributes NSCell::textAttributes() const {
    NSStringAttributes a;
    a.font = font_ ? font_ : NSFont::systemFontOfSize(NSFont::systemFontSize());
    a.foregroundColor = enabled_ ? NSColor::labelColor() : NSColor::tertiaryLabelColor();
    a.alignment = alignment_;
    // A scrolling line never wraps: it is clipped.
    a.lineBreakMode = scrollable_ ? NSLineBreakMode::byClipping : lineBreakMode_;
    a.maximumLines = static_cast<int>(maximumLines_);
    return a;
}

void NSCell::setMaximumNumberOfLines(std::int64_t lines) {
    // Negative counts become 0 (no limit) and counts above 1 << 20 are capped, so the later cast
    // to int stays in range.
    lines = std::clamp<std::int64_t>(lines, 0, 1 << 20);
    if (lines == maximumLines_) return;
    maximumLines_ = lines;
    changed();
}

// Empty text still reports one line's height, so an empty cell keeps the height of a line of text.
CGSize NSCell::textSize(CGFloat width) const {
    if (string_.empty()) return {0, textAttributes().font->lineHeight()};
    // Line-fragment layout is used only for a non-negative width on a wrapping cell. Otherwise the
    // text is measured without it, in a box 1e7 wide.
    unsigned options = width >= 0 && wraps() ? unsigned(NSStringDrawingUsesLineFragmentOrigin) : 0u;
    return boundingRectWithSize(string_, {width >= 0 ? width : 1e7, 1e7}, options, textAttributes()).size;
}

// Example: text 50×17 in a bordered cell gives {50 + 2*(2+2), 17 + 2*2} = {58,21}. An image can
// only enlarge the result, never shrink it.
CGSize NSCell::cellSize() const {
    CGFloat inset = bordered_ || bezeled_ ? kFrameInset : 0;
    CGSize text = textSize(-1);
    CGSize size{text.width + 2 * (kTextInsetX + inset), text.height + 2 * inset};
    if (image_) {
        size.width = std::max(size.width, image_->size().width);
        size.height = std::max(size.height, image_->size().height);
    }
    return size;
}

// The text is measured within the frame's width less the insets; wrapping cells lay out in that
// room, and the width is capped at it. Example: bounds 100 wide, unbordered, and one line of text
// 120 wide give room 96 and a width of 96+4 = 100.
CGSize NSCell::cellSizeForBounds(const CGRect& bounds) const {
    CGFloat inset = bordered_ || bezeled_ ? kFrameInset : 0;
    CGFloat room = std::max(0.0, CGRectStandardize(bounds).size.width - 2 * (kTextInsetX + inset));
    CGSize text = textSize(wraps() ? room : -1);
    return {std::min(text.width, room) + 2 * (kTextInsetX + inset), text.height + 2 * inset};
}

// Standardizing first handles negative widths and heights. The size clamps at zero when the bounds
// are smaller than the insets.
CGRect NSCell::drawingRectForBounds(const CGRect& bounds) const {
    CGRect b = CGRectStandardize(bounds);
    CGFloat inset = bordered_ || bezeled_ ? kFrameInset : 0;
    return CGRect::make(b.origin.x + kTextInsetX + inset, b.origin.y + inset, std::max(0.0, b.size.width - 2 * (kTextInsetX + inset)),
                        std::max(0.0, b.size.height - 2 * inset));
}

void NSCell::drawWithFrame(const CGRect& frame, NSView& view) { drawInteriorWithFrame(frame, view); }

// The image is drawn in the same rect as the text, beneath it.
void NSCell::drawInteriorWithFrame(const CGRect& frame, NSView&) {
    CGRect r = drawingRectForBounds(frame);
    if (image_) image_->drawInRect(r);
    if (!string_.empty()) drawInRect(string_, r, textAttributes());
}

// The event's window location is converted into the view's space. The editable-text bit is added
// only for selectable or editable cells, and only when the point also lies in the title rect.
NSCellHitResult NSCell::hitTestForEvent(const NSEventRef& event, const CGRect& frame, NSView& view) {
    CGPoint p = view.convertPointFromView(event->locationInWindow(), nullptr);
    if (!view.mouseInRect(p, frame)) return NSCellHitNone;
    unsigned hit = NSCellHitContentArea;
    if (isSelectable() && view.mouseInRect(p, titleRectForBounds(frame))) hit |= NSCellHitEditableTextArea;
    return static_cast<NSCellHitResult>(hit);
}

// With no event, the selection stays at the empty range at 0 set by placeEditor.
void NSCell::editWithFrame(const CGRect& frame, NSView& view, NSText& editor, const std::shared_ptr<NSTextDelegate>& delegate, const NSEventRef& event) {
    placeEditor(frame, view, editor, delegate, 0, 0);
    // The caret goes where the click was.
    if (event) editor.setSelectedRange(editor.characterIndexForPoint(editor.convertPointFromView(event->locationInWindow(), nullptr)), 0);
}

void NSCell::selectWithFrame(const CGRect& frame, NSView& view, NSText& editor, const std::shared_ptr<NSTextDelegate>& delegate, std::int64_t start,
                             std::int64_t length) {
    placeEditor(frame, view, editor, delegate, start, length);
}

// The editor covers the cell's full frame, not the inset drawing rect. It becomes first responder
// only when the view is in a window. shared_from_this requires the editor to be owned by a
// shared_ptr already.
void NSCell::placeEditor(const CGRect& frame, NSView& view, NSText& editor, const std::shared_ptr<NSTextDelegate>& delegate, std::int64_t start,
                         std::int64_t length) {
    editor.setFrame(frame);
    editor.setAttributes(textAttributes());
    editor.setString(string_);
    editor.setDelegate(delegate);
    editor.setSelectedRange(start, length);
    auto editorView = std::static_pointer_cast<NSView>(editor.shared_from_this());
    view.addSubview(editorView);
    if (auto w = view.window()) w->makeFirstResponder(editorView);
}

// The string is stored before the editor is removed; setStringValue redraws only when the text
// changed.
void NSCell::endEditing(NSText& editor) {
    setStringValue(editor.string());
    editor.removeFromSuperview();
}

}  // namespace mac
