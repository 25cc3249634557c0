#include "AppKit/NSScreen.h"

#include <mutex>

#include "AppKit/NSWindow.h"
#include "Dispatch/DispatchQueue.h"
#include "Foundation/NSNotificationCenter.h"
#include "ObjC/SharedInstance.h"
#include "Sim/Machine.h"

namespace mac {

MAC_OBJECT_IMPL(NSScreen, NSObject)

namespace {
struct ScreenCache {
    std::mutex mutex;
    std::vector<sim::Screen> seen;
    std::vector<std::shared_ptr<NSScreen>> objects;
};

ScreenCache& screenCache() {
    static const SharedInstance<ScreenCache> instance([] { return std::make_shared<ScreenCache>(); });
    return *instance.get();
}

// The machine only announces a change of screens; AppKit makes the new objects on the main queue.
const int kScreensWatcher = sim::Machine::shared().addSystemObserver(
    [](sim::Machine::SystemEvent event) {
        if (event == sim::Machine::SystemEvent::screensChanged) DispatchQueue::main().async([] { NSScreen::screensDidChange(); });
    },
    true);

bool sameScreens(const std::vector<sim::Screen>& a, const std::vector<sim::Screen>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto &x = a[i], &y = b[i];
        if (x.displayID != y.displayID || !(x.frame == y.frame) || !(x.visibleFrame == y.visibleFrame) || x.builtIn != y.builtIn ||
            x.backingScale != y.backingScale || x.reportsDisplayNumber != y.reportsDisplayNumber)
            return false;
    }
    return true;
}
}  // namespace

NSScreen::NSScreen(sim::Screen screen) : screen_(std::move(screen)) {
    if (screen_.reportsDisplayNumber) description_.set("NSScreenNumber", screen_.displayID);
    description_.set("NSDeviceSize", Array{screen_.frame.size.width, screen_.frame.size.height});
    description_.set("NSDeviceIsScreen", "YES");
}

std::string NSScreen::localizedName() const { return screen_.builtIn ? "Built-in Display" : "Display " + std::to_string(screen_.displayID); }

std::vector<std::shared_ptr<NSScreen>> NSScreen::screens() {
    screensDidChange();
    ScreenCache& c = screenCache();
    std::lock_guard lock(c.mutex);
    return c.objects;
}

void NSScreen::screensDidChange() {
    auto now = sim::Machine::shared().screens();
    ScreenCache& c = screenCache();
    bool changed;
    {
        std::lock_guard lock(c.mutex);
        bool first = c.objects.empty() && c.seen.empty();
        changed = !sameScreens(now, c.seen);
        if (!changed) return;
        c.seen = now;
        c.objects.clear();
        for (const auto& s : now) c.objects.push_back(alloc<NSScreen>(s));
        if (first && now.size() > 0) changed = false;  // the first look is no change
    }
    if (changed) NSNotificationCenter::defaultCenter()->post(NSApplicationDidChangeScreenParametersNotification);
}

std::shared_ptr<NSScreen> NSScreen::mainScreen() {
    if (auto key = NSWindow::keyWindow())
        if (auto s = key->screen()) return s;
    auto all = screens();
    return all.empty() ? nullptr : all.front();
}

}  // namespace mac
