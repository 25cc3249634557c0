#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "AppKit/NSCell.h"
#include "AppKit/NSView.h"

namespace mac {

// A view that shows a value through its cell and sends an action to a target when used. Rules:
// - The target is held weakly; with no target the action goes up the responder chain of the key
//   window (NSApplication's sendAction:to:from:).
// - A cell that tracks the mouse (a button's) highlights on mouse-down and sends the action on a
//   mouse-up inside; a control without such a cell does nothing with the mouse itself.
// - A disabled control takes no clicks.
class NSControl : public NSView {
    MAC_OBJECT(NSControl)
public:
    static std::shared_ptr<NSControl> make(const CGRect& frame = CGRectZero) { return makeView<NSControl>(frame); }

    std::shared_ptr<NSCell> cell() const { return cell_; }
    void setCell(const std::shared_ptr<NSCell>& cell);
    std::shared_ptr<NSObject> target() const { return target_.lock(); }
    void setTarget(const std::shared_ptr<NSObject>& target) { target_ = target; }
    const SEL& action() const { return action_; }
    void setAction(const SEL& action) { action_ = action; }
    // Sends the action through the application; false when nobody performed it.
    bool sendAction(const SEL& action, const std::shared_ptr<NSObject>& target);

    bool isEnabled() const { return cell_ ? cell_->isEnabled() : enabled_; }
    void setEnabled(bool enabled);
    bool isHighlighted() const { return cell_ ? cell_->isHighlighted() : highlighted_; }
    void setHighlighted(bool highlighted);
    std::string stringValue() const { return cell_ ? cell_->stringValue() : std::string(); }
    void setStringValue(const std::string& value);
    std::int64_t integerValue() const;
    double doubleValue() const;
    void setIntegerValue(std::int64_t value) { setStringValue(std::to_string(value)); }
    NSFontRef font() const { return cell_ ? cell_->font() : nullptr; }
    void setFont(const NSFontRef& font);
    NSTextAlignment alignment() const { return cell_ ? cell_->alignment() : NSTextAlignment::natural; }
    void setAlignment(NSTextAlignment alignment);
    NSLineBreakMode lineBreakMode() const { return cell_ ? cell_->lineBreakMode() : NSLineBreakMode::byWordWrapping; }
    void setLineBreakMode(NSLineBreakMode mode);
    std::int64_t tag() const override { return tag_; }
    void setTag(std::int64_t tag) { tag_ = tag; }
    // The cell's natural size (cellSize), as the control's frame size.
    void sizeToFit();

    void drawRect(const CGRect& dirtyRect) override;
    void mouseDown(const NSEventRef& event) override;
    void mouseDragged(const NSEventRef& event) override;
    void mouseUp(const NSEventRef& event) override;

protected:
    NSControl() = default;
    // Whether the cell follows the mouse from down to up (buttons do).
    virtual bool cellTracksMouse() const { return false; }
    // What a completed click does before the action goes out (a check box flips its state).
    virtual void cellWasClicked() {}

private:
    std::shared_ptr<NSCell> cell_;
    std::weak_ptr<NSObject> target_;
    SEL action_;
    bool enabled_ = true;
    bool highlighted_ = false;
    std::int64_t tag_ = 0;
    bool tracking_ = false;
};

}  // namespace mac
