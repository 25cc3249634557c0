#include "Sim/SystemProcesses.h"

#include <algorithm>

#include "Sim/Machine.h"

namespace mac::sim {

namespace {
constexpr double kMenuBarHeight = 24;
constexpr double kDockHeight = 70;

// A window of the system that draws nothing and takes no clicks.
Window systemWindow(std::int32_t owner, const std::string& title, std::int64_t level, CGRect frame) {
    Window w;
    w.ownerPid = owner;
    w.title = title;
    w.level = level;
    w.frame = frame;
    w.ignoresMouseEvents = true;
    w.source.kind = PictureSource::Kind::none;
    return w;
}
}  // namespace

SystemProcesses StartSystemProcesses(Machine& machine) {
    SystemProcesses started;
    Process server;
    server.localizedName = kWindowServerName;
    server.executablePath = "/System/Library/PrivateFrameworks/SkyLight.framework/Resources/WindowServer";
    server.activationPolicy = 2;
    server.isApplication = false;
    started.windowServer = machine.addProcess(server);

    Process dock;
    dock.bundleIdentifier = kDockBundleIdentifier;
    dock.bundlePath = kDockBundlePath;
    dock.localizedName = "Dock";
    dock.activationPolicy = 1;
    started.dock = machine.addProcess(dock);

    // Screens are in AppKit's space (y up from the primary screen's bottom), windows in the window
    // server's (y down from its top).
    auto screens = machine.screens();
    double primaryHeight = screens.empty() ? 0 : screens.front().frame.size.height;
    for (const auto& screen : screens) {
        const CGRect& f = screen.frame;
        double top = primaryHeight - (f.origin.y + f.size.height);
        double menuBar = std::max(kMenuBarHeight, f.origin.y + f.size.height - (screen.visibleFrame.origin.y + screen.visibleFrame.size.height));
        machine.addWindow(systemWindow(started.windowServer, "Menubar", kMainMenuWindowLevel, CGRect::make(f.origin.x, top, f.size.width, menuBar)));
    }
    if (!screens.empty()) {
        const CGRect& f = screens.front().frame;
        machine.addWindow(systemWindow(started.dock, "Dock", kDockWindowLevel, CGRect::make(f.origin.x, f.size.height - kDockHeight, f.size.width, kDockHeight)));
    }
    return started;
}

}  // namespace mac::sim
