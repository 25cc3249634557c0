#pragma once

#include <memory>

#include "AppKit/NSControl.h"
#include "Main/Display/model/ApplicationWindowModel.h"

namespace zorvo {

// The small round button over a window's picture in a cell: quit, close, minimise or full screen,
// drawn entirely in code. It sends its action on mouse-up wherever the pointer is, and darkens
// while the pointer is over it.
class OperateButton : public mac::NSControl {
    MAC_OBJECT(OperateButton)
public:
    // The only way to make one: a zero frame and its type.
    static std::shared_ptr<OperateButton> make(OperateButtonType type);
    ~OperateButton() override;

    OperateButtonType type() const { return type_; }
    bool isMouseEnter() const { return isMouseEnter_; }

    bool isFlipped() const override { return true; }
    bool acceptsFirstResponder() const override { return true; }
    bool becomeFirstResponder() override { return true; }
    void drawRect(const mac::CGRect& dirtyRect) override;
    void mouseDown(const mac::NSEventRef& event) override;
    void mouseUp(const mac::NSEventRef& event) override;
    void mouseEntered(const mac::NSEventRef& event) override;
    void mouseExited(const mac::NSEventRef& event) override;
    void updateTrackingAreas() override;

protected:
    OperateButton() = default;

private:
    void drawGlyph(mac::CGFloat w, mac::CGFloat h) const;

    OperateButtonType type_ = OperateButtonType::close;
    bool isMouseEnter_ = false;
};

}  // namespace zorvo
