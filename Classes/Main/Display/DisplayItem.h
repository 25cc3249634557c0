#pragma once

#include <cstdint>
#include <memory>

#include "AppKit/NSCollectionViewItem.h"
#include "AppKit/NSColor.h"
#include "AppKit/NSImageView.h"
#include "KZTextField.h"
#include "Main/Display/OperateButton.h"

namespace zorvo {

class DisplayModel;

// One cell of the switcher panel: the application's icon and the window's title in a header, the
// window's picture below, and the round buttons over the picture while the pointer is inside. It
// draws whether its entry is the default one and whether it is the target; entering it makes its
// entry the target, leaving it makes the default entry the target again. Main thread only.
class DisplayItem : public mac::NSCollectionViewItem {
    MAC_OBJECT(DisplayItem)
public:
    static std::shared_ptr<DisplayItem> make() { return alloc<DisplayItem>(); }
    ~DisplayItem() override;

    // The accent of the selection: RGB 107, 181, 176.
    static const mac::NSColorRef& displayItemAccentColor();

    const std::shared_ptr<DisplayModel>& model() const { return model_; }
    void setModel(std::shared_ptr<DisplayModel> model) { model_ = std::move(model); }
    bool mouseEnter() const { return mouseEnter_; }
    // Made on first use.
    const std::shared_ptr<mac::NSImageView>& logoView();
    const std::shared_ptr<kz::KZTextField>& titleLabel();
    const std::shared_ptr<mac::NSImageView>& shotView();
    const std::shared_ptr<OperateButton>& quitBtn();
    const std::shared_ptr<OperateButton>& closeBtn();
    const std::shared_ptr<OperateButton>& miniBtn();
    const std::shared_ptr<OperateButton>& fullscreenBtn();

    // Shows `model`: icon, title, picture, selection, buttons hidden.
    void reloadData();
    virtual void showOperateButtons(bool show);
    virtual void layoutOperateButtons();
    virtual void loadScreenshot();
    virtual void updateSelectionStyle();

    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayout() override;
    void mouseEntered(const mac::NSEventRef& event) override;
    void mouseMoved(const mac::NSEventRef& event) override;
    void mouseExited(const mac::NSEventRef& event) override;

protected:
    DisplayItem() = default;

private:
    std::shared_ptr<OperateButton> makeButton(OperateButtonType type);
    void buttonClicked(OperateButtonType type);
    // The root view's background for the current appearance.
    void applyAppearance();
    void postFocusChange();
    // The pointer came in: unless the hover lock is on, the entry becomes the target.
    void enter();

    std::shared_ptr<DisplayModel> model_;
    bool mouseEnter_ = false;
    // Counts picture requests: a picture that arrives after a newer request (the cell was reused or
    // reloaded meanwhile) is dropped.
    std::uint64_t screenshotRequest_ = 0;
    std::shared_ptr<mac::NSImageView> logoView_, shotView_;
    std::shared_ptr<kz::KZTextField> titleLabel_;
    std::shared_ptr<OperateButton> quitBtn_, closeBtn_, miniBtn_, fullscreenBtn_;
};

}  // namespace zorvo
