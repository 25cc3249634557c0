#include "CoreGraphics/CGWindowList.h"

#include "Sim/Machine.h"
#include "Sim/Permissions.h"

namespace mac {

namespace {
constexpr const char* kDockBundleIdentifier = "com.apple.dock";
// Every window's backing store is buffered and readable by other processes.
constexpr std::int64_t kBackingStoreBuffered = 2;
constexpr std::int64_t kSharingReadOnly = 1;

// Whether the tool may see what the window shows: before macOS 10.15 anything; from then on, with
// Screen Recording, or for its own windows, the Dock's and the window server's own (no application).
bool openToTheTool(const sim::Window& window) {
    auto& machine = sim::Machine::shared();
    if (!machine.osVersion().atLeast(10, 15)) return true;
    if (sim::Permissions::shared().isGranted(sim::Permissions::Kind::screenRecording)) return true;
    auto owner = machine.process(window.ownerPid);
    return !owner || owner->isCurrent || owner->bundleIdentifier == kDockBundleIdentifier;
}

std::optional<std::vector<sim::WindowRef>> listed(CGWindowListOption option, CGWindowID relativeTo) {
    const auto& server = sim::Machine::shared().windowServer();
    auto all = server.windows();
    std::uint64_t space = server.activeSpace();
    bool above = option & kCGWindowListOptionOnScreenAboveWindow, below = option & kCGWindowListOptionOnScreenBelowWindow;
    bool including = option & kCGWindowListOptionIncludingWindow;
    bool relative = above || below || including;
    std::size_t at = all.size();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i]->number == relativeTo) at = i;
    if (relative && at == all.size()) return std::nullopt;

    std::vector<sim::WindowRef> windows;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const sim::Window& w = *all[i];
        if ((option & kCGWindowListExcludeDesktopElements) && w.level <= kCGDesktopIconWindowLevel) continue;
        bool showing = sim::IsShowing(w, space);
        bool take = relative ? (i == at ? including : showing && ((above && i < at) || (below && i > at)))
                             : !(option & kCGWindowListOptionOnScreenOnly) || showing;
        if (take) windows.push_back(all[i]);
    }
    return windows;
}

Dictionary describe(const sim::Window& window, std::uint64_t activeSpace) {
    Dictionary d;
    d.set(kCGWindowLayer, window.level);
    d.set(kCGWindowAlpha, window.alpha);
    d.set(kCGWindowMemoryUsage,
          static_cast<std::int64_t>(sim::PixelsFor(window.frame.size.width)) * sim::PixelsFor(window.frame.size.height) * 4);
    if (sim::IsShowing(window, activeSpace)) d.set(kCGWindowIsOnscreen, true);
    d.set(kCGWindowSharingState, kSharingReadOnly);
    d.set(kCGWindowOwnerPID, window.ownerPid);
    d.set(kCGWindowNumber, static_cast<std::int64_t>(window.number));
    auto owner = sim::Machine::shared().process(window.ownerPid);
    if (owner && !owner->localizedName.empty()) d.set(kCGWindowOwnerName, owner->localizedName);
    d.set(kCGWindowStoreType, kBackingStoreBuffered);
    d.set(kCGWindowBounds, CGRectCreateDictionaryRepresentation(window.frame));
    if (openToTheTool(window)) d.set(kCGWindowName, window.title);
    return d;
}
}  // namespace

std::optional<Array> CGWindowListCopyWindowInfo(CGWindowListOption option, CGWindowID relativeToWindow) {
    auto windows = listed(option, relativeToWindow);
    if (!windows) return std::nullopt;
    std::uint64_t space = sim::Machine::shared().windowServer().activeSpace();
    Array list;
    for (const auto& window : *windows) list.push_back(describe(*window, space));
    return list;
}

CGImageRef CGWindowListCreateImage(const CGRect& screenBounds, CGWindowListOption option, CGWindowID windowID, CGWindowImageOption) {
    auto windows = listed(option, windowID);
    if (!windows) return nullptr;
    auto& machine = sim::Machine::shared();
    if (machine.osVersion().atLeast(10, 15) && !sim::Permissions::shared().isGranted(sim::Permissions::Kind::screenRecording))
        sim::Permissions::shared().recordRequest(sim::Permissions::Kind::screenRecording, "CGWindowListCreateImage");
    std::erase_if(*windows, [](const sim::WindowRef& w) { return !openToTheTool(*w); });
    CGRect area = screenBounds;
    if (CGRectIsNull(area))
        for (const auto& w : *windows) area = CGRectUnion(area, w->frame);
    if (CGRectIsNull(area) || !CGRectIsFinite(area)) return nullptr;
    area = CGRectIntegral(CGRectStandardize(area));
    if (area.isEmpty()) return nullptr;
    bool overDesktop = option & (kCGWindowListOptionOnScreenOnly | kCGWindowListOptionOnScreenAboveWindow | kCGWindowListOptionOnScreenBelowWindow);
    return CGImage::make(machine.compositor().renderWindows(machine.windowServer(), area, *windows, overDesktop));
}

Dictionary CGRectCreateDictionaryRepresentation(const CGRect& rect) {
    return {{"X", rect.origin.x}, {"Y", rect.origin.y}, {"Width", rect.size.width}, {"Height", rect.size.height}};
}

bool CGRectMakeWithDictionaryRepresentation(const Value& dictionary, CGRect* rect) {
    const Dictionary* d = dictionary.dictionary();
    if (!d) return false;
    CGFloat parts[4];
    const char* keys[] = {"X", "Y", "Width", "Height"};
    for (int i = 0; i < 4; ++i) {
        const Value& v = (*d)[keys[i]];
        if (!v.isNumber()) return false;
        parts[i] = v.doubleValue();
    }
    if (rect) *rect = CGRect::make(parts[0], parts[1], parts[2], parts[3]);
    return true;
}

}  // namespace mac
