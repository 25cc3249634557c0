#include "Main/Display/DisplayViewController.h"

#include <algorithm>
#include <cmath>

#include "AppKit/NSApplication.h"
#include "AppKit/NSEvent.h"
#include "AppKit/NSWindow.h"
#include "KZFlipView.h"
#include "KZKit/Async.h"
#include "KZKit/NSObject+KZEventMonitor.h"
#include "KZKit/NSView+KZSmoothCorner.h"
#include "KZKit/NSWindow+KZ.h"
#include "Main/AppManager/AppManager.h"
#include "Main/AppManager/DisplayManager.h"
#include "Main/Display/DisplayItem.h"
#include "Main/Display/DisplayWindowController.h"
#include "Main/Display/PanelSnapshots.h"
#include "Main/Display/model/DisplayModel.h"

namespace zorvo {

using mac::CGFloat;
using mac::CGSize;

MAC_OBJECT_IMPL(DisplayViewController, BaseViewController)

namespace {
constexpr CGFloat kCellSide = 250;
constexpr std::uint64_t kKeyDownMask = 1 << 10;
constexpr std::uint16_t kLeftArrow = 123, kRightArrow = 124, kDownArrow = 125, kUpArrow = 126;
constexpr unsigned kWidthAndHeightSizable = 18;

std::shared_ptr<Config> panelSettings() {
    auto config = AppManager::shared()->config();
    return config ? config : Config::make();
}
}  // namespace

DisplayViewController::~DisplayViewController() { kz::removeAllMonitors(*this); }

CGFloat DisplayViewController::cellSide(float scale, CGSize screenSize, CGSize visibleSize) {
    double s = scale;
    if (!std::isfinite(s) || s <= 0) s = Config::make()->desktopWindowSizeScale();
    // One cell and the panel's insets within the visible frame, and one column by the width rule.
    CGFloat fits = std::min({visibleSize.width - 2 * kSpacing, visibleSize.height - 2 * kSpacing, std::floor(screenSize.width - 80 - 20 + kSpacing) - kSpacing});
    return std::max(0.0, std::min(kCellSide * s, fits));
}

std::size_t DisplayViewController::maxColumns(CGFloat screenWidth, CGFloat side) {
    double columns = std::floor(screenWidth - 80 - 20 + kSpacing) / (side + kSpacing);
    // A cell wider than the screen still gets its column: the panel is never empty.
    return std::isfinite(columns) && columns >= 1 ? static_cast<std::size_t>(columns) : 1;
}

CGSize DisplayViewController::panelSize(CGSize screenSize, CGSize visibleSize, CGFloat side, std::size_t count) {
    CGFloat c = side + kSpacing;
    std::size_t most = maxColumns(screenSize.width, side), columns = count;
    CGFloat height = side + 2 * kSpacing;
    if (count > most) {
        columns = most;
        CGFloat rows = std::ceil(static_cast<double>(count) / static_cast<double>(most));
        height = std::min(rows * c - kSpacing + 2 * kSpacing, screenSize.height - 200);
    }
    CGFloat width = c * static_cast<CGFloat>(columns) - kSpacing + 2 * kSpacing;
    // What does not fit the visible frame scrolls.
    return {std::max(0.0, std::min(width, visibleSize.width)), std::max(0.0, std::min(height, visibleSize.height))};
}

CGFloat DisplayViewController::cellSideOn(std::shared_ptr<mac::NSScreen> screen) {
    if (!screen) screen = mac::NSScreen::mainScreen();
    CGSize frame = screen ? screen->frame().size : CGSize{}, visible = screen ? screen->visibleFrame().size : CGSize{};
    return cellSide(panelSettings()->desktopWindowSizeScale(), frame, visible);
}

const std::shared_ptr<mac::NSVisualEffectView>& DisplayViewController::effectView() {
    if (!effectView_) {
        effectView_ = mac::NSVisualEffectView::make();
        effectView_->setBlendingMode(mac::NSVisualEffectBlendingMode::behindWindow);
        effectView_->setMaterial(mac::NSVisualEffectMaterial::hudWindow);
        effectView_->setEmphasized(true);
        effectView_->setAutoresizingMask(kWidthAndHeightSizable);
    }
    return effectView_;
}

const std::shared_ptr<kz::KZCollectionView>& DisplayViewController::collectionView() {
    if (collectionView_) return collectionView_;
    auto layout = mac::NSCollectionViewFlowLayout::make();
    layout->setSectionInset({kSpacing, kSpacing, kSpacing, kSpacing});
    layout->setMinimumLineSpacing(kSpacing);
    layout->setMinimumInteritemSpacing(kSpacing);
    collectionView_ = kz::KZCollectionView::make(layout);
    // A negative right inset moves the scroller out of sight.
    collectionView_->scrollView()->setScrollerInsets({0, 0, 0, -100});
    collectionView_->registerItem([] { return DisplayItem::make(); }, kItemIdentifier);
    std::weak_ptr<DisplayViewController> weak = weakSelf<DisplayViewController>();
    collectionView_->setNumberOfItemsHandler([weak](const kz::CollectionViewRef&, std::int64_t) -> std::int64_t {
        auto me = weak.lock();
        return me ? static_cast<std::int64_t>(me->dataArr_.size()) : 0;
    });
    collectionView_->setItemHandler([weak](const kz::CollectionViewRef& view, const kz::NSIndexPath& path) -> std::shared_ptr<mac::NSCollectionViewItem> {
        auto item = std::dynamic_pointer_cast<DisplayItem>(view->makeItemWithIdentifier(kItemIdentifier, path));
        if (!item) return nullptr;
        auto me = weak.lock();
        auto index = static_cast<std::size_t>(path.item);
        item->setModel(me && index < me->dataArr_.size() ? me->dataArr_[index] : nullptr);
        item->reloadData();
        return item;
    });
    collectionView_->setSelectHandler([weak](const kz::CollectionViewRef&, const kz::NSIndexPathSet& selection) {
        if (auto me = weak.lock()) me->activateItem(selection);
    });
    collectionView_->setItemSizeHandler([weak](const kz::CollectionViewRef&, const kz::NSIndexPath&) {
        auto me = weak.lock();
        CGFloat side = cellSideOn(me ? me->screen_ : nullptr);
        return CGSize{side, side};
    });
    return collectionView_;
}

void DisplayViewController::activateItem(const kz::NSIndexPathSet& selection) {
    if (selection.empty()) return;
    auto index = static_cast<std::size_t>(selection.begin()->item);
    if (index >= dataArr_.size()) return;
    // The clicked entry is the target, so closing activates it, and it alone.
    auto manager = DisplayManager::shared();
    manager->setNextDisplayModel(dataArr_[index]);
    manager->hideAndActivate();
}

void DisplayViewController::loadView() {
    auto root = kz::KZFlipView::make();
    kz::setSmoothCorner(root, kCornerRadius);
    setView(root);
}

void DisplayViewController::viewDidLoad() {
    view()->addSubview(effectView());
    view()->addSubview(collectionView());
}

// The keys are the panel's only while it is on screen: a panel made and left hidden (the screens
// changed while the switcher was down) takes none of the tool's keys.
void DisplayViewController::viewDidAppear() {
    if (!kz::monitors(*this).empty()) return;
    kz::addLocalEventMonitor(*this, kKeyDownMask, [](const mac::NSEventRef& event) -> mac::NSEventRef {
        handleKeyDown(event);
        return nullptr;
    });
}

void DisplayViewController::viewDidDisappear() { kz::removeAllMonitors(*this); }

void DisplayViewController::viewDidLayout() {
    effectView()->setFrame(view()->bounds());
    collectionView()->setFrame(view()->bounds());
}

std::int64_t DisplayViewController::firstRowCount() {
    auto grid = collectionView()->collectionView();
    auto first = grid->layoutAttributesForItemAtIndexPath({0, 0});
    if (!first) return 0;
    std::int64_t count = 0;
    for (std::size_t i = 0; i < dataArr_.size(); ++i) {
        auto attributes = grid->layoutAttributesForItemAtIndexPath({0, static_cast<std::int64_t>(i)});
        if (!attributes) continue;
        if (std::fabs(attributes->frame.origin.y - first->frame.origin.y) >= 1.0) break;
        ++count;
    }
    return count;
}

void DisplayViewController::handleKeyDown(const mac::NSEventRef& event) {
    if (!event) return;
    auto manager = DisplayManager::shared();
    switch (event->keyCode()) {
        case kLeftArrow: manager->moveSelection(-1, true); return;
        case kRightArrow: manager->moveSelection(1, true); return;
        case kUpArrow:
        case kDownArrow: break;
        default: return;
    }
    // The panel that holds the target decides how far a row is.
    std::shared_ptr<DisplayWindowController> panel;
    if (panelSettings()->desktopDisplayStyle() == DesktopDisplayStyle::single) {
        panel = manager->displayWC();
    } else {
        std::int64_t total = 0;
        for (const auto& candidate : manager->displayArr()) {
            total += static_cast<std::int64_t>(candidate->vc()->dataArr().size());
            if (total > manager->currentIndex()) {
                panel = candidate;
                break;
            }
        }
    }
    if (!panel) return;
    std::int64_t row = panel->vc()->firstRowCount();
    if (row > 0) manager->moveSelection(event->keyCode() == kUpArrow ? -row : row, false);
}

void DisplayViewController::reload(const Entries& data) {
    dataArr_ = data;
    collectionView()->reloadData();
    auto window = view()->window();
    if (dataArr_.empty()) {
        if (window) window->close();
        return;
    }
    if (!screen_ || !window) return;
    mac::CGRect frame = screen_->frame();
    kz::setSize(window, panelSize(frame.size, screen_->visibleFrame().size, cellSideOn(screen_), dataArr_.size()));
    kz::setCenter(window, {frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2});
    window->orderFrontRegardless();
    mac::NSApplication::shared()->activate(true);
    // Only the main screen's panel takes the keys (as far as a borderless window can be key).
    auto main = mac::NSScreen::mainScreen();
    if (main && screen_ == main) window->makeKeyAndOrderFront();
    mouseEnterEnable_ = false;
    auto keep = self<DisplayViewController>();
    kz::Async::after(kHoverLockSeconds, [keep] { keep->mouseEnterEnable_ = true; });
    PanelSnapshots::panelShown(keep);
}

}  // namespace zorvo
