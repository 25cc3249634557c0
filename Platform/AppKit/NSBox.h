#pragma once

#include <memory>

#include "AppKit/NSColor.h"
#include "AppKit/NSView.h"

namespace mac {

enum class NSBoxType : std::uint64_t { primary = 0, separator = 2, custom = 4 };

// A box that groups views: its content view fills the box inside the margins. Boxes here carry no
// title. A custom box draws its fill and border as set (rounded by the corner radius); the primary
// box draws a faint fill with a separator border; a separator box draws a line across its middle.
class NSBox : public NSView {
    MAC_OBJECT(NSBox)
public:
    static std::shared_ptr<NSBox> make(const CGRect& frame = CGRectZero) { return makeView<NSBox>(frame); }

    NSBoxType boxType() const { return boxType_; }
    void setBoxType(NSBoxType type);
    CGFloat cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(CGFloat radius);
    CGFloat borderWidth() const { return borderWidth_; }
    void setBorderWidth(CGFloat width);
    NSColorRef borderColor() const { return borderColor_; }
    void setBorderColor(const NSColorRef& color);
    NSColorRef fillColor() const { return fillColor_; }
    void setFillColor(const NSColorRef& color);
    // Room between the box's edges and its content view (width at each side, height at top and bottom).
    CGSize contentViewMargins() const { return margins_; }
    void setContentViewMargins(CGSize margins);
    std::shared_ptr<NSView> contentView() const { return contentView_; }

    void layout() override;
    void drawRect(const CGRect& dirtyRect) override;

protected:
    NSBox() = default;
    void initWithFrame(const CGRect& frame) override;

private:
    NSBoxType boxType_ = NSBoxType::primary;
    CGFloat cornerRadius_ = 5;
    CGFloat borderWidth_ = 1;
    NSColorRef borderColor_;
    NSColorRef fillColor_;
    CGSize margins_{5, 5};
    std::shared_ptr<NSView> contentView_;
};

}  // namespace mac
