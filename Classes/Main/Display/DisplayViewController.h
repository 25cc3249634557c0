#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "AppKit/NSScreen.h"
#include "AppKit/NSVisualEffectView.h"
#include "Base/BaseViewController.h"
#include "KZCollectionView.h"

namespace zorvo {

class DisplayModel;

// The content of one switcher panel: a grid of cells over a blurred background with rounded
// corners, sized from the settings' scale and the number of entries and centred on its screen.
// While it is on screen its key-down monitor takes every key: the arrows move the target, nothing
// else reaches the tool's windows. Main thread only.
class DisplayViewController : public BaseViewController {
    MAC_OBJECT(DisplayViewController)
public:
    using Entries = std::vector<std::shared_ptr<DisplayModel>>;

    static constexpr const char* kItemIdentifier = "DisplayItemID";
    static constexpr mac::CGFloat kSpacing = 10;
    static constexpr mac::CGFloat kCornerRadius = 24;
    static constexpr double kHoverLockSeconds = 0.5;

    static std::shared_ptr<DisplayViewController> make() { return makeController<DisplayViewController>(); }
    ~DisplayViewController() override;

    const std::shared_ptr<mac::NSScreen>& screen() const { return screen_; }
    void setScreen(std::shared_ptr<mac::NSScreen> screen) { screen_ = std::move(screen); }
    const Entries& dataArr() const { return dataArr_; }
    // Whether hovering a cell may change the selection: off for the first half second of a showing.
    bool mouseEnterEnable() const { return mouseEnterEnable_; }
    void setMouseEnterEnable(bool enable) { mouseEnterEnable_ = enable; }
    // Made on first use.
    const std::shared_ptr<mac::NSVisualEffectView>& effectView();
    const std::shared_ptr<kz::KZCollectionView>& collectionView();

    // Shows the entries: sizes and centres the panel on its screen and brings it up, or closes it
    // when there are none.
    virtual void reload(const Entries& data);

    // The side of a cell for the settings' scale on a screen of that frame and visible frame size;
    // a scale that is not a positive number counts as the settings' default. A cell never grows
    // past what the screen's visible frame holds with the panel's insets, nor past one column of the
    // screen's width: a larger scale gives the largest cell that fits.
    static mac::CGFloat cellSide(float scale, mac::CGSize screenSize, mac::CGSize visibleSize);
    // How many cells fit side by side on a screen of that width; never fewer than one.
    static std::size_t maxColumns(mac::CGFloat screenWidth, mac::CGFloat side);
    // The panel's size for n entries (n > 0) on a screen of that size, never larger than its
    // visible frame.
    static mac::CGSize panelSize(mac::CGSize screenSize, mac::CGSize visibleSize, mac::CGFloat side, std::size_t count);
    // How many cells the grid's first row holds (0 when the layout places none).
    std::int64_t firstRowCount();

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear() override;
    void viewDidDisappear() override;
    void viewDidLayout() override;

protected:
    DisplayViewController() = default;

private:
    // The cell side on that screen (the main one when absent) for the current settings.
    static mac::CGFloat cellSideOn(std::shared_ptr<mac::NSScreen> screen);
    // The panel's keys; it keeps no reference to a controller.
    static void handleKeyDown(const mac::NSEventRef& event);
    // The entry behind a click on a cell becomes the target, and the switcher closes on it.
    void activateItem(const mac::NSIndexPathSet& selection);

    std::shared_ptr<mac::NSScreen> screen_;
    Entries dataArr_;
    bool mouseEnterEnable_ = false;
    std::shared_ptr<mac::NSVisualEffectView> effectView_;
    std::shared_ptr<kz::KZCollectionView> collectionView_;
};

}  // namespace zorvo
