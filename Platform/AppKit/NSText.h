#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "AppKit/NSStringDrawing.h"
#include "AppKit/NSView.h"

namespace mac {

class NSText;

// The keys that end or steer editing.
enum NSTextKeyCode : std::uint16_t {
    NSTextKeyReturn = 36, NSTextKeyTab = 48, NSTextKeyDelete = 51, NSTextKeyEscape = 53, NSTextKeyEnter = 76,
    NSTextKeyForwardDelete = 117, NSTextKeyLeft = 123, NSTextKeyRight = 124
};

inline constexpr const char* NSTextDidBeginEditingNotification = "NSTextDidBeginEditingNotification";
inline constexpr const char* NSTextDidChangeNotification = "NSTextDidChangeNotification";
inline constexpr const char* NSTextDidEndEditingNotification = "NSTextDidEndEditingNotification";

// What a text editor tells the object that edits through it (the control, for a field editor).
class NSTextDelegate {
public:
    virtual ~NSTextDelegate() = default;
    virtual bool textShouldBeginEditing(NSText&) { return true; }
    virtual void textDidBeginEditing(NSText&) {}
    virtual void textDidChange(NSText&) {}
    // How editing ended: the key that ended it (return, tab, escape) or none (focus moved away).
    virtual void textDidEndEditing(NSText&, std::uint16_t /*endingKeyCode*/) {}
};

// A small single-paragraph editor, the field editor a window lends its text fields: the text, a
// caret or selection (in UTF-8 bytes at character boundaries), typing through the keyboard layout,
// deleting, moving the caret, and return, tab or escape ending the edit. The delegate is held weakly.
class NSText : public NSView {
    MAC_OBJECT(NSText)
public:
    static std::shared_ptr<NSText> make(const CGRect& frame = CGRectZero) { return makeView<NSText>(frame); }

    const std::string& string() const { return text_; }
    void setString(const std::string& text);
    std::int64_t selectionStart() const { return selectionStart_; }
    std::int64_t selectionLength() const { return selectionLength_; }
    void setSelectedRange(std::int64_t start, std::int64_t length);
    void setAttributes(const NSStringAttributes& attributes);
    std::shared_ptr<NSTextDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<NSTextDelegate>& delegate) { delegate_ = delegate; }
    bool isFieldEditor() const { return true; }

    // The caret offset nearest to a point's x in the editor's space.
    std::int64_t characterIndexForPoint(CGPoint point) const;
    // Replaces the selection with the text.
    void insertText(const std::string& text);
    void deleteBackward();
    void deleteForward();

    bool isFlipped() const override { return true; }
    bool acceptsFirstResponder() const override { return true; }
    bool resignFirstResponder() override;
    void keyDown(const NSEventRef& event) override;
    void drawRect(const CGRect& dirtyRect) override;

protected:
    NSText() = default;

private:
    void changed();
    void end(std::uint16_t keyCode);
    std::int64_t previousBoundary(std::int64_t at) const;
    std::int64_t nextBoundary(std::int64_t at) const;

    std::string text_;
    std::int64_t selectionStart_ = 0;
    std::int64_t selectionLength_ = 0;
    NSStringAttributes attributes_;
    std::weak_ptr<NSTextDelegate> delegate_;
    bool ending_ = false;
};

}  // namespace mac
