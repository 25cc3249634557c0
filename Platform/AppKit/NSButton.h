#pragma once

#include <memory>
#include <string>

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
    // The bezel's fill in place of the control colour; empty: the control colour.
    const NSColorRef& bezelColor() const { return bezelColor_; }
    void setBezelColor(NSColorRef color) { bezelColor_ = std::move(color); }
    // Check boxes, radio buttons and on-off buttons keep a state that a click changes.
    bool keepsState() const;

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
    NSCellImagePosition imagePosition() const { return buttonCell()->imagePosition(); }
    void setImagePosition(NSCellImagePosition position) { buttonCell()->setImagePosition(position); }
    NSColorRef bezelColor() const { return buttonCell()->bezelColor(); }
    void setBezelColor(NSColorRef color);
    // A click in code: highlight, state change and action, as a real click.
    void performClick(const ObjectRef& sender = nullptr);

protected:
    NSButton() = default;
    void initWithFrame(const CGRect& frame) override;
    bool cellTracksMouse() const override { return true; }
    void cellWasClicked() override;
};

}  // namespace mac
