/*
 * Makes switch-list entries and answers what a cell asks of one: its icon, whether its application
 * can be quit, and the screen whose panel shows it. An application entry answers through its
 * application model; a window entry answers through its window model, whose size and position
 * reads are kept within one list building.
 */
#include "Main/Display/model/DisplayModel.h"

#include "KZKit/KZScreenCoordinates.h"
#include "Main/AppManager/AppManager.h"
#include "Main/Display/model/AXElementWrapper.h"
#include "Main/Display/model/ApplicationModel.h"
#include "Main/Display/model/ApplicationWindowModel.h"

namespace zorvo {

MAC_OBJECT_IMPL(DisplayModel, NSObject)

namespace {
constexpr const char* kQuitCharacter = "Q";
constexpr std::int64_t kCommandAlone = 0;

// The item is looked up through the application's accessibility element by the modifier value
// kCommandAlone and the character Q; an application with no element wrapper has no quit item.
bool hasQuitItem(const std::shared_ptr<ApplicationModel>& app) {
    const auto& wrapper = app->elementWrapper();
    return wrapper && wrapper->findMenuItem(kCommandAlone, kQuitCharacter) != nullptr;
}

}  // namespace

std::shared_ptr<DisplayModel> DisplayModel::make(std::shared_ptr<ApplicationWindowModel> windowModel) {
    return alloc<DisplayModel>(false, nullptr, std::move(windowModel));
}

std::shared_ptr<DisplayModel> DisplayModel::make(std::shared_ptr<ApplicationModel> appModel) {
    return alloc<DisplayModel>(true, std::move(appModel), nullptr);
}

std::shared_ptr<mac::NSImage> DisplayModel::icon() const {
    if (appModel_ && appModel_->runningApp())
        if (auto image = appModel_->runningApp()->icon()) return image;
    if (windowModel_)
        if (auto image = windowModel_->icon()) return image;
    return mac::NSImage::make();
}

// An application entry without an application model cannot be quit, while a window whose
// application model is gone can.
bool DisplayModel::canQuit() const {
    if (isApp_) return appModel_ && hasQuitItem(appModel_);
    auto app = windowModel_->app();
    if (!app) return true;
    return hasQuitItem(app);
}

std::shared_ptr<mac::NSScreen> DisplayModel::targetScreen() const {
    if (AppManager::shared()->config()->desktopDisplayStyle() == DesktopDisplayStyle::single) return mac::NSScreen::mainScreen();
    if (isApp_) return nullptr;
    auto screens = mac::NSScreen::screens();
    // A pointer recorded at exactly (0, 0) counts as no pointer, and the window's frame decides
    // instead.
    if (auto point = windowModel_->lastMousePoint(); point && !(point->x == 0 && point->y == 0))
        for (const auto& screen : screens)
            if (screen->frame().contains(*point)) return screen;
    // The frame hangs down from its top-left corner; in the screens' space, y up, its origin lies
    // one height below that corner.
    mac::CGSize size = windowModel_->size();
    mac::CGRect frame{{0, 0}, size};
    // With no position the frame keeps its origin at (0, 0) and only its size; with a corner
    // converted to (100, 850) and a height of 300, the origin becomes (100, 550).
    if (auto topLeft = windowModel_->position()) {
        mac::CGPoint corner = kz::ConvertToBottomLeftCoordinateSystem(*topLeft);
        frame.origin = {corner.x, corner.y - size.height};
    }
    for (const auto& screen : screens)
        if (screen->frame().intersects(frame)) return screen;
    return nullptr;
}

}  // namespace zorvo
