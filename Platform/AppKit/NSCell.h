#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "AppKit/NSColor.h"
#include "AppKit/NSEvent.h"
#include "AppKit/NSFont.h"
#include "AppKit/NSImage.h"
#include "AppKit/NSStringDrawing.h"
#include "CoreGraphics/CGGeometry.h"
#include "ObjC/NSObject.h"

namespace mac {

class NSView;
class NSText;
class NSTextDelegate;

using NSControlStateValue = std::int64_t;
inline constexpr NSControlStateValue NSControlStateValueMixed = -1;
inline constexpr NSControlStateValue NSControlStateValueOff = 0;
inline constexpr NSControlStateValue NSControlStateValueOn = 1;

enum NSCellHitResult : std::uint64_t {
    NSCellHitNone = 0,
    NSCellHitContentArea = 1 << 0,
    NSCellHitEditableTextArea = 1 << 1,
    NSCellHitTrackableArea = 1 << 2,
};

// What a control shows and how: its value, font, alignment and states, and the drawing and
// measuring of its content within a frame of the control's space. The control it draws for is
// held weakly. Main thread only.
class NSCell : public NSObject {
    MAC_OBJECT(NSCell)
public:
    static std::shared_ptr<NSCell> make() { return makeCell<NSCell>(); }

    const std::string& stringValue() const { return string_; }
    virtual void setStringValue(const std::string& value);
    const std::string& title() const { return string_; }
    void setTitle(const std::string& title) { setStringValue(title); }
    NSImageRef image() const { return image_; }
    void setImage(const NSImageRef& image);
    NSFontRef font() const { return font_; }
    void setFont(const NSFontRef& font);
    NSTextAlignment alignment() const { return alignment_; }
    void setAlignment(NSTextAlignment alignment);
    NSLineBreakMode lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(NSLineBreakMode mode);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    NSControlStateValue state() const { return state_; }
    void setState(NSControlStateValue state);
    bool isEditable() const { return editable_; }
    void setEditable(bool editable);
    bool isSelectable() const { return selectable_ || editable_; }
    void setSelectable(bool selectable) { selectable_ = selectable; }
    // One line that scrolls (clipped) when scrollable; otherwise the line-break mode decides,
    // and word or character wrapping makes the text wrap.
    bool isScrollable() const { return scrollable_; }
    void setScrollable(bool scrollable);
    bool wraps() const;
    // Wrapping by words (not scrollable), or clipping.
    void setWraps(bool wraps);
    bool isBordered() const { return bordered_; }
    void setBordered(bool bordered);
    bool isBezeled() const { return bezeled_; }
    void setBezeled(bool bezeled);
    // Wrapped text stops after this many lines; 0: no limit.
    std::int64_t maximumNumberOfLines() const { return maximumLines_; }
    void setMaximumNumberOfLines(std::int64_t lines);
    std::shared_ptr<NSView> controlView() const { return controlView_.lock(); }
    void setControlView(const std::shared_ptr<NSView>& view) { controlView_ = view; }

    // Measuring and placing content.
    virtual CGSize cellSize() const;
    virtual CGSize cellSizeForBounds(const CGRect& bounds) const;
    virtual CGRect drawingRectForBounds(const CGRect& bounds) const;
    virtual CGRect titleRectForBounds(const CGRect& bounds) const { return drawingRectForBounds(bounds); }

    // Drawing into the current graphics context, in the control's space.
    virtual void drawWithFrame(const CGRect& frame, NSView& view);
    virtual void drawInteriorWithFrame(const CGRect& frame, NSView& view);
    virtual NSCellHitResult hitTestForEvent(const NSEventRef& event, const CGRect& frame, NSView& view);

    // Editing with a field editor placed over the cell's text.
    virtual void editWithFrame(const CGRect& frame, NSView& view, NSText& editor, const std::shared_ptr<NSTextDelegate>& delegate,
                               const NSEventRef& event);
    virtual void selectWithFrame(const CGRect& frame, NSView& view, NSText& editor, const std::shared_ptr<NSTextDelegate>& delegate,
                                 std::int64_t start, std::int64_t length);
    virtual void endEditing(NSText& editor);

    // The attributes the cell draws its text with (font, colour, alignment, line breaks).
    virtual NSStringAttributes textAttributes() const;

protected:
    NSCell() = default;
    // The initialisers (initTextCell:, initImageCell:): subclasses override and call these.
    virtual void initTextCell(const std::string& text);
    virtual void initImageCell(const NSImageRef& image);
    template <class T>
    static std::shared_ptr<T> makeCell(const std::string& text = {}) {
        auto cell = alloc<T>();
        static_cast<NSCell*>(cell.get())->initTextCell(text);
        return cell;
    }
    // Asks the control view to redraw.
    void changed() const;
    // Lays the field editor over the frame with the cell's text and makes it first responder.
    void placeEditor(const CGRect& frame, NSView& view, NSText& editor, const std::shared_ptr<NSTextDelegate>& delegate, std::int64_t start,
                     std::int64_t length);
    // The text laid out as the cell draws it within a width (negative: one unlimited line).
    CGSize textSize(CGFloat width) const;

private:
    std::string string_;
    NSImageRef image_;
    NSFontRef font_;
    NSTextAlignment alignment_ = NSTextAlignment::natural;
    NSLineBreakMode lineBreakMode_ = NSLineBreakMode::byWordWrapping;
    bool enabled_ = true;
    bool highlighted_ = false;
    NSControlStateValue state_ = NSControlStateValueOff;
    bool editable_ = false;
    bool selectable_ = false;
    bool scrollable_ = false;
    bool bordered_ = false;
    bool bezeled_ = false;
    std::int64_t maximumLines_ = 0;
    std::weak_ptr<NSView> controlView_;
};

}  // namespace mac
