#include "Main/Display/PanelSnapshots.h"

#include <atomic>
#include <filesystem>
#include <memory>

#include "CoreGraphics/CGImage.h"
#include "Dispatch/DispatchQueue.h"
#include "Foundation/ProcessInfo.h"
#include "Foundation/PropertyList.h"
#include "KZKit/NSObject+KZNotification.h"
#include "Main/AppManager/DisplayManager.h"
#include "Main/Display/DisplayViewController.h"
#include "Main/Reporter.h"

namespace zorvo {

namespace {
std::atomic<int> sequence = 0;

mac::Value displayNumber(const std::shared_ptr<mac::NSScreen>& screen) {
    if (!screen) return {};
    const mac::Value* number = screen->deviceDescription().find("NSScreenNumber");
    return number ? *number : mac::Value();
}

std::string frameText(const mac::CGRect& r) {
    auto n = Reporter::numberText;
    return n(r.origin.x) + "," + n(r.origin.y) + " " + n(r.size.width) + "x" + n(r.size.height);
}
}  // namespace

std::optional<std::string> PanelSnapshots::folder() {
    auto environment = mac::ProcessInfo::processInfo().environment();
    auto found = environment.find("ZORVO_SNAPSHOTS");
    if (found == environment.end() || found->second.empty()) return std::nullopt;
    return found->second;
}

std::optional<std::string> PanelSnapshots::write(const std::shared_ptr<mac::NSWindow>& window, const std::string& label) {
    auto dir = folder();
    if (!dir || !window || !window->isVisible()) return std::nullopt;
    // The passes the run loop would run anyway, so the picture shows the panel as it is now; they
    // send no pointer events, so writing changes nothing that would ask for another picture.
    window->displayIfNeeded();
    auto image = mac::CGImage::make(window->picture());
    if (!image) return std::nullopt;
    auto png = image->pngData();
    if (png.empty()) return std::nullopt;
    char name[64];
    std::snprintf(name, sizeof name, "panel-%03d-%s.png", ++sequence, label.c_str());
    std::string path = (std::filesystem::path(*dir) / name).string();
    // Made beside it and renamed into place: whatever lies at the name (a link planted there, say)
    // is replaced, never written through.
    if (!mac::WriteHostFileAtomically(path, std::string(png.begin(), png.end()))) return std::nullopt;
    return path;
}

void PanelSnapshots::panelShown(const std::shared_ptr<DisplayViewController>& panel) {
    auto window = panel->view()->window();
    if (!window) return;
    mac::Value screen = displayNumber(panel->screen());
    std::string screenLabel = screen.isNull() ? "screen" : "screen" + std::to_string(screen.integerValue());
    auto png = write(window, screenLabel + "-shown");
    mac::CGRect f = window->frame();
    Reporter::report("panelShown",
                     {{"screen", screen},
                      {"frame", mac::Array{f.origin.x, f.origin.y, f.size.width, f.size.height}},
                      {"entries", static_cast<std::int64_t>(panel->dataArr().size())},
                      {"png", png ? mac::Value(*png) : mac::Value()}},
                     "panel shown on " + screenLabel + " at " + frameText(f) + " with " + std::to_string(panel->dataArr().size()) + " entries" +
                         (png ? ", picture " + *png : ""));
    if (!folder()) return;
    // After a move, once the cells have restyled in the same turn of the run loop: one picture for
    // the moves of one turn, however many notices they posted. A panel shown again keeps one
    // registration.
    std::weak_ptr<DisplayViewController> weak = panel;
    auto due = std::make_shared<bool>(false);
    kz::removeNotification(panel, DisplayManager::NSNotificationNameChangeFocuesWindow);
    kz::addNotification(panel, DisplayManager::NSNotificationNameChangeFocuesWindow, [weak, screenLabel, due](const std::shared_ptr<mac::NSNotification>&) {
        if (*due) return;
        *due = true;
        mac::DispatchQueue::main().async([weak, screenLabel, due] {
            *due = false;
            auto me = weak.lock();
            auto w = me ? me->view()->window() : nullptr;
            if (!w || !w->isVisible()) return;
            if (auto path = write(w, screenLabel + "-moved")) Reporter::print("panel picture " + *path);
        });
    });
}

}  // namespace zorvo
