// Showing, hiding and activating: the panels that open on a switch, and what closing them brings
// forward.

#include "AppKit/NSApplication.h"
#include "AppKit/NSWindow.h"
#include "Main/AppManager/AppManager.h"
#include "Main/AppManager/DisplayManager.h"
#include "Main/AppManager/SwitchReport.h"
#include "Main/Display/DisplayWindowController.h"
#include "Main/Display/model/ApplicationModel.h"
#include "Main/Display/model/ApplicationWindowModel.h"
#include "Main/Display/model/DisplayModel.h"

namespace zorvo {

namespace {
DesktopDisplayStyle displayStyle() {
    auto config = AppManager::shared()->config();
    return config ? config->desktopDisplayStyle() : DesktopDisplayStyle::perScreen;
}

void closePanel(const std::shared_ptr<DisplayWindowController>& panel) {
    if (!panel) return;
    if (auto window = panel->vc()->view()->window()) window->close();
}
}  // namespace

std::vector<DisplayManager::Entries> DisplayManager::shownEntries() const {
    if (displayStyle() == DesktopDisplayStyle::single)
        return {displayWC_ ? displayWC_->vc()->dataArr() : Entries{}};
    std::vector<Entries> panels;
    for (const auto& panel : displayArr_) panels.push_back(panel->vc()->dataArr());
    return panels;
}

void DisplayManager::show(bool reload) {
    if (skipAuth_) return;
    if (!checkPermissions()) return;
    if (isShowing_ && !reload) {
        moveSelection(1, true);
        mac::NSApplication::shared()->activate(true);
        return;
    }
    if (displayStyle() == DesktopDisplayStyle::single) {
        if (!displayWC_) displayWC_ = DisplayWindowController::make();
        auto list = buildDisplayList();
        displayWC_->vc()->setScreen(mac::NSScreen::mainScreen());
        displayWC_->vc()->reload(list.panels.front());
    } else {
        // The panels were just made for the screens the list was placed on, in the same order.
        rebuildScreenPanels();
        auto list = buildDisplayList();
        // A panel may close its window on an empty list; the list of panels stays as it is.
        auto panels = displayArr_;
        for (std::size_t i = 0; i < panels.size(); ++i) panels[i]->vc()->reload(i < list.panels.size() ? list.panels[i] : Entries{});
    }
    isShowing_ = true;
}

void DisplayManager::rebuildScreenPanels() {
    for (const auto& panel : displayArr_) closePanel(panel);
    displayArr_.clear();
    for (const auto& screen : mac::NSScreen::screens()) {
        auto panel = DisplayWindowController::make();
        panel->vc()->setScreen(screen);
        displayArr_.push_back(panel);
    }
}

void DisplayManager::hideAndActivate() {
    if (!isShowing_) return;
    for (const auto& panel : displayArr_) closePanel(panel);
    closePanel(displayWC_);
    auto target = nextDisplayModel_;
    SwitchReport::switcherClosed(target);
    if (target) {
        mac::NSApplication::shared()->activate(true);
        if (target->isApp()) {
            if (target->appModel()) target->appModel()->openApp();
        } else if (target->windowModel()) {
            target->windowModel()->operateWithType(OperateButtonType::activate);
        }
    }
    currentDisplayModel_ = nextDisplayModel_ = previousDisplayModel_ = nullptr;
    isShowing_ = false;
    displayArr_.clear();
    displayWC_ = nullptr;
    currentIndex_ = 0;
}

}  // namespace zorvo
