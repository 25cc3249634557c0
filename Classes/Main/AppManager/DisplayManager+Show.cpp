// Showing, hiding and activating, as far as they go without panel windows: the entries each panel
// would hold are kept with the controller, so the moves walk them as they will walk the panels'.

#include "AppKit/NSApplication.h"
#include "Main/AppManager/AppManager.h"
#include "Main/AppManager/DisplayManager.h"
#include "Main/AppManager/SwitchReport.h"
#include "Main/Display/model/ApplicationModel.h"
#include "Main/Display/model/ApplicationWindowModel.h"
#include "Main/Display/model/DisplayModel.h"

namespace zorvo {

namespace {
const char kShownEntriesKey = 0;
}  // namespace

std::vector<DisplayManager::Entries> DisplayManager::shownEntries() const {
    auto* self = const_cast<DisplayManager*>(this);
    return self->associated<std::vector<Entries>>(&kShownEntriesKey).value_or(std::vector<Entries>{});
}

void DisplayManager::show(bool reload) {
    if (skipAuth_) return;
    if (!checkPermissions()) return;
    if (isShowing_ && !reload) {
        moveSelection(1, true);
        mac::NSApplication::shared()->activate(true);
        return;
    }
    if (AppManager::shared()->config()->desktopDisplayStyle() == DesktopDisplayStyle::perScreen) rebuildScreenPanels();
    auto list = buildDisplayList();
    setAssociatedObject(&kShownEntriesKey, panelEntries(list, mac::NSScreen::screens()));
    isShowing_ = true;
}

void DisplayManager::rebuildScreenPanels() {
    displayArr_.clear();
    if (AppManager::shared()->config()->desktopDisplayStyle() == DesktopDisplayStyle::perScreen)
        setAssociatedObject(&kShownEntriesKey, std::vector<Entries>(mac::NSScreen::screens().size()));
}

void DisplayManager::hideAndActivate() {
    if (!isShowing_) return;
    setAssociatedObject(&kShownEntriesKey, std::any());
    auto target = nextDisplayModel_;
    SwitchReport::switcherClosed(target);
    if (target) {
        mac::NSApplication::shared()->activate(true);
        if (target->isApp())
            target->appModel()->openApp();
        else
            target->windowModel()->operateWithType(OperateButtonType::activate);
    }
    currentDisplayModel_ = nextDisplayModel_ = previousDisplayModel_ = nullptr;
    isShowing_ = false;
    displayArr_.clear();
    displayWC_ = nullptr;
    currentIndex_ = 0;
}

}  // namespace zorvo
