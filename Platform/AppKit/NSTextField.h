#pragma once

#include <memory>
#include <string>

#include "AppKit/NSControl.h"
#include "AppKit/NSText.h"
#include "Foundation/NSNotificationCenter.h"

namespace mac {

class NSTextField;

inline constexpr const char* NSControlTextDidBeginEditingNotification = "NSControlTextDidBeginEditingNotification";
inline constexpr const char* NSControlTextDidChangeNotification = "NSControlTextDidChangeNotification";
inline constexpr const char* NSControlTextDidEndEditingNotification = "NSControlTextDidEndEditingNotification";

// A text field's cell: text colour, background and placeholder; the text is drawn in
// drawingRectForBounds (which subclasses may move), over a bezel or background when asked.
class NSTextFieldCell : public NSCell {
    MAC_OBJECT(NSTextFieldCell)
public:
    static std::shared_ptr<NSTextFieldCell> make(const std::string& text = {}) { return makeCell<NSTextFieldCell>(text); }

    NSColorRef textColor() const { return textColor_; }
    void setTextColor(const NSColorRef& color);
    NSColorRef backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const NSColorRef& color);
    bool drawsBackground() const { return drawsBackground_; }
    void setDrawsBackground(bool draws);
    const std::string& placeholderString() const { return placeholder_; }
    void setPlaceholderString(const std::string& placeholder);

    NSStringAttributes textAttributes() const override;
    void drawWithFrame(const CGRect& frame, NSView& view) override;
    void drawInteriorWithFrame(const CGRect& frame, NSView& view) override;

protected:
    NSTextFieldCell() = default;

private:
    NSColorRef textColor_;
    NSColorRef backgroundColor_;
    bool drawsBackground_ = false;
    std::string placeholder_;
};

// What a text field tells its delegate (notifications with the field as object).
class NSTextFieldDelegate {
public:
    virtual ~NSTextFieldDelegate() = default;
    virtual void controlTextDidBeginEditing(const std::shared_ptr<NSNotification>&) {}
    virtual void controlTextDidChange(const std::shared_ptr<NSNotification>&) {}
    virtual void controlTextDidEndEditing(const std::shared_ptr<NSNotification>&) {}
};

// A text field: a label, or an editable field that edits through its window's field editor, laid
// over the cell's editing frame. Return ends editing and sends the action; escape or tab end it too.
class NSTextField : public NSControl, public NSTextDelegate {
    MAC_OBJECT(NSTextField)
public:
    static std::shared_ptr<NSTextField> make(const CGRect& frame = CGRectZero) { return makeView<NSTextField>(frame); }
    // A label: not editable, not selectable, no bezel or background; sized to fit.
    static std::shared_ptr<NSTextField> labelWithString(const std::string& text);
    // An editable field with a bezel; sized to fit.
    static std::shared_ptr<NSTextField> textFieldWithString(const std::string& text);
    static std::shared_ptr<NSTextField> wrappingLabelWithString(const std::string& text);

    std::shared_ptr<NSTextFieldCell> textFieldCell() const { return std::dynamic_pointer_cast<NSTextFieldCell>(cell()); }
    bool isEditable() const { return cell()->isEditable(); }
    void setEditable(bool editable) { cell()->setEditable(editable); }
    bool isSelectable() const { return cell()->isSelectable(); }
    void setSelectable(bool selectable) { cell()->setSelectable(selectable); }
    bool isBezeled() const { return cell()->isBezeled(); }
    void setBezeled(bool bezeled) { cell()->setBezeled(bezeled); }
    bool isBordered() const { return cell()->isBordered(); }
    void setBordered(bool bordered) { cell()->setBordered(bordered); }
    NSColorRef textColor() const;
    void setTextColor(const NSColorRef& color);
    NSColorRef backgroundColor() const;
    void setBackgroundColor(const NSColorRef& color);
    bool drawsBackground() const;
    void setDrawsBackground(bool draws);
    std::int64_t maximumNumberOfLines() const { return cell()->maximumNumberOfLines(); }
    void setMaximumNumberOfLines(std::int64_t lines) { cell()->setMaximumNumberOfLines(lines); }
    std::string placeholderString() const;
    void setPlaceholderString(const std::string& placeholder);
    std::shared_ptr<NSTextFieldDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<NSTextFieldDelegate>& delegate) { delegate_ = delegate; }
    // The field editor while the field is being edited.
    std::shared_ptr<NSText> currentEditor() const { return editor_.lock(); }

    bool acceptsFirstResponder() const override { return isSelectable(); }
    bool becomeFirstResponder() override;
    void mouseDown(const NSEventRef& event) override;

    void textDidChange(NSText& editor) override;
    void textDidEndEditing(NSText& editor, std::uint16_t endingKeyCode) override;

protected:
    NSTextField() = default;
    void initWithFrame(const CGRect& frame) override;
    // Puts the window's field editor over the field; a click event, or none to select the text.
    void beginEditing(const NSEventRef& event);

private:
    void post(const char* name);
    std::weak_ptr<NSTextFieldDelegate> delegate_;
    std::weak_ptr<NSText> editor_;
};

}  // namespace mac
