/*
 * Implements the button cell and the button control. The cell stores the button type, bezel style,
 * image position, bezel colour and an optional title font and colour. Each setter asks the control
 * view to redraw through changed(). Sizing (cellSize) and drawing (drawWithFrame, then
 * drawInteriorWithFrame) branch on the type: check boxes and radio buttons draw a box beside
 * left-aligned text, and the other types draw a bezelled button with a centred image and title.
 * The control installs a button cell in initWithFrame and forwards its properties to it.
 * performClick changes the state only for types that keep one, then sends the action.
 */
#include "AppKit/NSButton.h"

#include <cmath>

#include "AppKit/NSApplication.h"
#include "AppKit/NSBezierPath.h"
#include "AppKit/NSGraphicsContext.h"

namespace mac {

MAC_OBJECT_IMPL(NSButtonCell, NSCell)
MAC_OBJECT_IMPL(NSButton, NSControl)

namespace {
// Check box and radio boxes are kBoxSide points square with kBoxGap before the title. A bordered
// button adds kBezelPadding on each side and is at least kPushHeight tall.
constexpr CGFloat kBoxSide = 14;
constexpr CGFloat kBoxGap = 4;
constexpr CGFloat kBezelPadding = 14;
constexpr CGFloat kPushHeight = 21;
}  // namespace

// Every button starts bordered, centred and on one clipped line; setButtonType later makes check
// boxes and radios borderless and left-aligned.
void NSButtonCell::initTextCell(const std::string& text) {
    NSCell::initTextCell(text);
    setBordered(true);
    setAlignment(NSTextAlignment::center);
    setWraps(false);
}

// Only switch_ and radio change the border and alignment; moving back to a push type leaves both
// as they are.
void NSButtonCell::setButtonType(NSButtonType type) {
    type_ = type;
    if (isBox()) {
        setBordered(false);
        setAlignment(NSTextAlignment::left);
    }
    changed();
}

void NSButtonCell::setBezelStyle(NSBezelStyle style) {
    bezelStyle_ = style;
    changed();
}

void NSButtonCell::setImagePosition(NSCellImagePosition position) {
    imagePosition_ = position;
    changed();
}

void NSButtonCell::setBezelColor(const NSColorRef& color) {
    bezelColor_ = color;
    changed();
}

// Built from the resolved textAttributes, so it reports the effective font and colour, including
// white text over a bezel colour, and not only the stored title styling.
NSAttributedString NSButtonCell::attributedTitle() const {
    NSStringAttributes a = textAttributes();
    return NSAttributedString(title(), a.font, a.foregroundColor);
}

// setStringValue must run first because it clears titleFont_ and titleColor_; assigning them
// afterwards keeps the new styling. The explicit changed() covers new styling on unchanged text,
// which setStringValue alone would not redraw.
void NSButtonCell::setAttributedTitle(const NSAttributedString& title) {
    setStringValue(title.string());
    titleFont_ = title.font();
    titleColor_ = title.foregroundColor();
    changed();
}

// A plain title drops any attributed styling. NSCell::setStringValue redraws only when the text
// differs, so changed() here covers styling dropped from an unchanged text.
void NSButtonCell::setStringValue(const std::string& value) {
    bool styled = titleFont_ || titleColor_;
    titleFont_ = nullptr;
    titleColor_ = nullptr;
    NSCell::setStringValue(value);
    if (styled) changed();
}

// Later steps win: a bezel colour turns an enabled, bordered push button's text white, and a
// stored title font or colour then overrides that.
NSStringAttributes NSButtonCell::textAttributes() const {
    NSStringAttributes a = NSCell::textAttributes();
    if (bezelColor_ && isBordered() && !isBox() && isEnabled()) a.foregroundColor = NSColor::whiteColor();
    if (titleFont_) a.font = titleFont_;
    if (titleColor_) a.foregroundColor = titleColor_;
    return a;
}

// Momentary types return false, so cellWasClicked leaves their state alone.
bool NSButtonCell::keepsState() const {
    return type_ == NSButtonType::switch_ || type_ == NSButtonType::radio || type_ == NSButtonType::pushOnPushOff ||
           type_ == NSButtonType::toggle || type_ == NSButtonType::onOff;
}

// Example: a check box whose text is 40×16 gives {14+4+40, max(14,16)} = {58,16}. A bordered push
// button with the same text and no image gives {40+28, max(16+4, 21)} = {68,21}.
CGSize NSButtonCell::cellSize() const {
    // An empty title measures as zero, so a box gets no gap and an untitled image button takes
    // only the image width.
    CGSize text = title().empty() ? CGSize{0, 0} : sizeWithAttributes(title(), textAttributes());
    if (isBox()) return {kBoxSide + (text.width > 0 ? kBoxGap + text.width : 0), std::max(kBoxSide, text.height)};
    CGSize size{text.width, text.height};
    if (auto img = image()) {
        // With text beside the image, 4 points separate them; an image-only or untitled button
        // uses the image width alone.
        size.width = imagePosition_ == NSCellImagePosition::imageOnly || title().empty() ? img->size().width : size.width + img->size().width + 4;
        size.height = std::max(size.height, img->size().height);
    }
    if (isBordered()) {
        size.width += 2 * kBezelPadding;
        size.height = std::max(size.height + 4, kPushHeight);
    }
    return {std::ceil(size.width), std::ceil(size.height)};
}

// The bezel is drawn only for bordered types that are not boxes. Insetting by half a point keeps
// the 1-point stroke inside the frame.
void NSButtonCell::drawWithFrame(const CGRect& frame, NSView& view) {
    if (isBordered() && !isBox()) {
        CGRect bezel = CGRectInset(frame, 0.5, 0.5);
        auto path = NSBezierPath::bezierPathWithRoundedRect(bezel, 5, 5);
        // The pressed colour is half-white at 35% opacity. It is laid over a bezel colour, or used
        // in place of the control colour when there is none.
        auto pressed = NSColor::colorWithWhite(0.5, 0.35);
        if (bezelColor_) {
            // A coloured bezel keeps its colour and darkens while pressed.
            bezelColor_->setFill();
            path->fill();
            if (isHighlighted()) {
                pressed->setFill();
                path->fill();
            }
        } else {
            (isHighlighted() ? pressed : NSColor::controlColor())->setFill();
            path->fill();
        }
        NSColor::separatorColor()->setStroke();
        path->setLineWidth(1);
        path->stroke();
    }
    drawInteriorWithFrame(frame, view);
}

void NSButtonCell::drawInteriorWithFrame(const CGRect& frame, NSView& view) {
    CGRect f = CGRectStandardize(frame);
    NSStringAttributes attributes = textAttributes();
    CGSize text = title().empty() ? CGSize{0, 0} : sizeWithAttributes(title(), attributes);
    // Box types draw a 12-point box that starts 1 point in and is centred vertically. It is filled
    // with the accent colour and marked with a white dot only when the state is On, so Mixed draws
    // as Off. The title starts kBoxSide + kBoxGap from the left edge.
    if (isBox()) {
        CGRect box = CGRect::make(f.minX() + 1, f.midY() - kBoxSide / 2, kBoxSide - 2, kBoxSide - 2);
        bool on = state() == NSControlStateValueOn;
        auto outline = type_ == NSButtonType::radio ? NSBezierPath::bezierPathWithOvalInRect(box) : NSBezierPath::bezierPathWithRoundedRect(box, 3, 3);
        (on ? NSColor::controlAccentColor() : NSColor::controlColor())->setFill();
        outline->fill();
        NSColor::secondaryLabelColor()->setStroke();
        outline->stroke();
        if (on) {
            NSColor::whiteColor()->setFill();
            NSBezierPath::bezierPathWithOvalInRect(CGRectInset(box, 4, 4))->fill();
        }
        if (text.width > 0)
            drawAtPoint(title(), {f.minX() + kBoxSide + kBoxGap, f.midY() - text.height / 2}, attributes);
        return;
    }
    // Example: text 40 wide beside an image 16 wide gives contentWidth 60. In a 100-wide frame at
    // x 0, the image starts at 20 and the text at 20+16+4 = 40.
    CGFloat contentWidth = text.width;
    NSImageRef img = image();
    bool imageOnly = img && (imagePosition_ == NSCellImagePosition::imageOnly || title().empty());
    if (img) contentWidth = imageOnly ? img->size().width : text.width + img->size().width + 4;
    CGFloat x = f.midX() - contentWidth / 2;
    if (img) {
        // An image larger than the button shrinks to fit, keeping its aspect.
        CGSize s = img->size();
        // max(1, …) keeps a zero-sized image from dividing by zero. The scale never exceeds 1, so
        // small images keep their size.
        CGFloat scale = std::min({1.0, f.size.width / std::max(1.0, s.width), f.size.height / std::max(1.0, s.height)});
        CGSize drawn{s.width * scale, s.height * scale};
        CGFloat ix = imageOnly ? f.midX() - drawn.width / 2 : x;
        CGRect at = CGRect::make(ix, f.midY() - drawn.height / 2, drawn.width, drawn.height);
        // A disabled button draws its image at half opacity.
        CGFloat fraction = isEnabled() ? 1 : 0.5;
        // A template image is a shape: it shows in the text's colour, following the appearance.
        if (img->isTemplate())
            img->drawTintedInRect(at, NSColor::labelColor(), fraction);
        else
            img->drawInRect(at, CGRectZero, NSCompositingOperation::sourceOver, fraction);
        x += drawn.width + 4;
    }
    // With an image, the title follows it at x; without one, the title is centred on its own.
    if (!imageOnly && text.width > 0) drawAtPoint(title(), {img ? x : f.midX() - text.width / 2, f.midY() - text.height / 2}, attributes);
    (void)view;
}

bool NSButton::acceptsFirstResponder() const { return isEnabled() && NSApplication::shared()->isFullKeyboardAccessEnabled(); }

// The cell is replaced by a button cell straight after the base init; buttonCell()'s static cast
// relies on this.
void NSButton::initWithFrame(const CGRect& frame) {
    NSControl::initWithFrame(frame);
    setCell(NSButtonCell::make());
}

// sizeToFit runs last so the frame matches the cell's size for the title.
std::shared_ptr<NSButton> NSButton::buttonWithTitle(const std::string& title, const std::shared_ptr<NSObject>& target, const SEL& action) {
    auto button = make();
    button->setTitle(title);
    button->setTarget(target);
    button->setAction(action);
    button->sizeToFit();
    return button;
}

// The button is sized again after the type change because a check box measures differently from a
// push button.
std::shared_ptr<NSButton> NSButton::checkboxWithTitle(const std::string& title, const std::shared_ptr<NSObject>& target, const SEL& action) {
    auto button = buttonWithTitle(title, target, action);
    button->setButtonType(NSButtonType::switch_);
    button->sizeToFit();
    return button;
}

// Starts from an untitled push button. The explicit imageOnly position makes cellSize use the
// image size plus the bezel padding.
std::shared_ptr<NSButton> NSButton::buttonWithImage(const NSImageRef& image, const std::shared_ptr<NSObject>& target, const SEL& action) {
    auto button = buttonWithTitle("", target, action);
    button->setImage(image);
    button->setImagePosition(NSCellImagePosition::imageOnly);
    button->sizeToFit();
    return button;
}

// An image added while the position is noImage picks imageOnly for an untitled button and
// imageLeft otherwise. A position chosen earlier is kept, and removing the image leaves the
// position unchanged.
void NSButton::setImage(const NSImageRef& image) {
    cell()->setImage(image);
    if (image && imagePosition() == NSCellImagePosition::noImage) setImagePosition(title().empty() ? NSCellImagePosition::imageOnly : NSCellImagePosition::imageLeft);
}

// A radio button only turns on. Other state-keeping types toggle, and a Mixed state, not being On,
// becomes On.
void NSButton::cellWasClicked() {
    if (!buttonCell()->keepsState()) return;
    if (buttonType() == NSButtonType::radio) {
        setState(NSControlStateValueOn);
    } else {
        setState(state() == NSControlStateValueOn ? NSControlStateValueOff : NSControlStateValueOn);
    }
}

// A disabled button ignores the call: no state change and no action. The state changes before
// sendAction, so the target sees the new state. The sender is not used.
void NSButton::performClick(const ObjectRef&) {
    if (!isEnabled()) return;
    cellWasClicked();
    sendAction(action(), target());
}

}  // namespace mac
