#pragma once

#include <memory>
#include <string>

#include "AppKit/NSColor.h"
#include "AppKit/NSFont.h"
#include "AppKit/NSView.h"

namespace mac {

// A multi-line text view: its text wrapped at its width from the top edge (the view is flipped), in
// one font and colour, over an optional background. Editing by the keyboard is not offered here;
// `editable` and `selectable` are kept for callers.
class NSTextView : public NSView {
    MAC_OBJECT(NSTextView)
public:
    static std::shared_ptr<NSTextView> make(const CGRect& frame = CGRectZero) { return makeView<NSTextView>(frame); }

    const std::string& string() const { return text_; }
    void setString(const std::string& text);
    // The system font at its standard size until set.
    NSFontRef font() const;
    void setFont(const NSFontRef& font);
    // The system text colour until set.
    NSColorRef textColor() const;
    void setTextColor(const NSColorRef& color);
    NSColorRef backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const NSColorRef& color);
    bool drawsBackground() const { return drawsBackground_; }
    void setDrawsBackground(bool draws);
    bool isEditable() const { return editable_; }
    void setEditable(bool editable) { editable_ = editable; }
    bool isSelectable() const { return selectable_; }
    void setSelectable(bool selectable) { selectable_ = selectable; }

    bool isFlipped() const override { return true; }
    void drawRect(const CGRect& dirtyRect) override;

protected:
    NSTextView() = default;

private:
    std::string text_;
    NSFontRef font_;
    NSColorRef textColor_;
    NSColorRef backgroundColor_;
    bool drawsBackground_ = true;
    bool editable_ = true;
    bool selectable_ = true;
};

}  // namespace mac
