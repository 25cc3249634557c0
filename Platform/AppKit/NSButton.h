#pragma once

#include <memory>
#include <string>

#include "AppKit/NSAttributedString.h"
#include "AppKit/NSColor.h"
#include "AppKit/NSControl.h"

namespace mac {

enum class NSButtonType : std::uint64_t {
    momentaryLight = 0, pushOnPushOff = 1, toggle = 2, switch_ = 3, radio = 4, momentaryChange = 5, onOff = 6, momentaryPushIn = 7
};
enum class NSBezelStyle : std::uint64_t { rounded = 1, regularSquare = 2, smallSquare = 10, circular = 7, inline_ = 15 };
enum class NSCellImagePosition : std::uint64_t { noImage = 0, imageOnly = 1, imageLeft = 2, imageRight = 3, imageBelow = 4, imageAbove = 5, imageOverlaps = 6 };

// A button's look and click behaviour: a push button with a bezel, a check box or radio button
// with its box, an image button, or any of them borderless.
class NSButtonCell : public NSCell {
    MAC_OBJECT(NSButtonCell)
public:
    static std::shared_ptr<NSButtonCell> make(const std::string& title = {}) { return makeCell<NSButtonCell>(title); }

    NSButtonType buttonType() const { return type_; }
    void setButtonType(NSButtonType type);
    NSBezelStyle bezelStyle() const { return bezelStyle_; }
    void setBezelStyle(NSBezelStyle style);
    NSCellImagePosition imagePosition() const { return imagePosition_; }
    void setImagePosition(NSCellImagePosition position);
    // Check boxes, radio buttons and on-off buttons keep a state that a click changes.
    bool keepsState() const;
    // A bordered push button's fill (its title then shows in white); none: the control colour.
    NSColorRef bezelColor() const { return bezelColor_; }
    void setBezelColor(const NSColorRef& color);
    // The title with the font and colour it is drawn with. Setting one keeps its font and colour
    // (where it has them) until a plain title replaces it.
    NSAttributedString attributedTitle() const;
    void setAttributedTitle(const NSAttributedString& title);
    void setStringValue(const std::string& value) override;

    NSStringAttributes textAttributes() const override;

    CGSize cellSize() const override;
    void drawWithFrame(const CGRect& frame, NSView& view) override;
    void drawInteriorWithFrame(const CGRect& frame, NSView& view) override;

protected:
    NSButtonCell() = default;
    void initTextCell(const std::string& text) override;

private:
    bool isBox() const { return type_ == NSButtonType::switch_ || type_ == NSButtonType::radio; }
    NSButtonType type_ = NSButtonType::momentaryPushIn;
    NSBezelStyle bezelStyle_ = NSBezelStyle::rounded;
    NSCellImagePosition imagePosition_ = NSCellImagePosition::noImage;
    NSColorRef bezelColor_;
    NSFontRef titleFont_;
    NSColorRef titleColor_;
};

class NSButton : public NSControl {
    MAC_OBJECT(NSButton)
public:
    static std::shared_ptr<NSButton> make(const CGRect& frame = CGRectZero) { return makeView<NSButton>(frame); }
    // The factories of AppKit: a push button, a check box, an image button; sized to fit.
    static std::shared_ptr<NSButton> buttonWithTitle(const std::string& title, const std::shared_ptr<NSObject>& target, const SEL& action);
    static std::shared_ptr<NSButton> checkboxWithTitle(const std::string& title, const std::shared_ptr<NSObject>& target, const SEL& action);
    static std::shared_ptr<NSButton> buttonWithImage(const NSImageRef& image, const std::shared_ptr<NSObject>& target, const SEL& action);

    std::shared_ptr<NSButtonCell> buttonCell() const { return std::static_pointer_cast<NSButtonCell>(cell()); }
    std::string title() const { return stringValue(); }
    void setTitle(const std::string& title) { setStringValue(title); }
    NSAttributedString attributedTitle() const { return buttonCell()->attributedTitle(); }
    void setAttributedTitle(const NSAttributedString& title) { buttonCell()->setAttributedTitle(title); }
    NSImageRef image() const { return cell()->image(); }
    void setImage(const NSImageRef& image);
    NSControlStateValue state() const { return cell()->state(); }
    void setState(NSControlStateValue state) { cell()->setState(state); }
    NSButtonType buttonType() const { return buttonCell()->buttonType(); }
    void setButtonType(NSButtonType type) { buttonCell()->setButtonType(type); }
    NSBezelStyle bezelStyle() const { return buttonCell()->bezelStyle(); }
    void setBezelStyle(NSBezelStyle style) { buttonCell()->setBezelStyle(style); }
    bool isBordered() const { return cell()->isBordered(); }
    void setBordered(bool bordered) { cell()->setBordered(bordered); }
    NSColorRef bezelColor() const { return buttonCell()->bezelColor(); }
    void setBezelColor(const NSColorRef& color) { buttonCell()->setBezelColor(color); }
    NSCellImagePosition imagePosition() const { return buttonCell()->imagePosition(); }
    void setImagePosition(NSCellImagePosition position) { buttonCell()->setImagePosition(position); }
    // A click in code: highlight, state change and action, as a real click.
    void performClick(const ObjectRef& sender = nullptr);
    // Buttons take keyboard focus only with full keyboard access on, and while enabled.
    bool acceptsFirstResponder() const override;

protected:
    NSButton() = default;
    void initWithFrame(const CGRect& frame) override;
    bool cellTracksMouse() const override { return true; }
    void cellWasClicked() override;
};

}  // namespace mac
