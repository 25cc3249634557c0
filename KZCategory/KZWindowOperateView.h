#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "AppKit/NSView.h"
#include "KZWindowButton.h"

namespace kz {

// A row of window buttons: all glyphs show while the pointer is over the row, a click performs the
// button's window action and is reported through `operateHandler`.
class KZWindowOperateView : public mac::NSView {
    MAC_OBJECT(KZWindowOperateView)
public:
    static std::shared_ptr<KZWindowOperateView> make(std::optional<std::vector<KZWindowButtonType>> buttonTypes);
    static std::shared_ptr<KZWindowOperateView> make(const mac::CGRect& frame) { return makeView<KZWindowOperateView>(frame); }

    const std::function<void(KZWindowButtonType)>& operateHandler() const { return operateHandler_; }
    void setOperateHandler(std::function<void(KZWindowButtonType)> handler) { operateHandler_ = std::move(handler); }
    const std::optional<std::vector<KZWindowButtonType>>& buttonTypes() const { return buttonTypes_; }
    void setButtonTypes(std::optional<std::vector<KZWindowButtonType>> types);
    // 14.5 points from macOS 26 on, else 13; the gap 9, else 7.5.
    static mac::CGFloat buttonWH();
    static mac::CGFloat buttonMargin();

    std::shared_ptr<KZWindowButton> button(KZWindowButtonType type) const;
    void addBtns();
    // The action of every button of the row.
    void opreateButtonClicked(const std::shared_ptr<KZWindowButton>& sender);

    bool isFlipped() const override { return true; }
    void layout() override;
    void updateTrackingAreas() override;
    void mouseEntered(const mac::NSEventRef& event) override;
    void mouseExited(const mac::NSEventRef& event) override;
    void viewDidMoveToWindow() override;

protected:
    KZWindowOperateView() = default;

private:
    std::vector<std::shared_ptr<KZWindowButton>> buttons() const;
    void setHover(bool hover);

    std::function<void(KZWindowButtonType)> operateHandler_;
    std::optional<std::vector<KZWindowButtonType>> buttonTypes_;
};

}  // namespace kz
