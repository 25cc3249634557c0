// What another application hands the tool through Accessibility: its name, its windows' titles,
// frames, states and title-bar buttons, its menus with their titles, key equivalents and modifier
// codes, and values of the wrong kind where an attribute is read (a text for a size, a point for a
// truth value). The tool's models read all of it as the switcher does: the application's windows,
// each window's title, buttons, size, position and screen, the menu items behind the cells' buttons,
// and the entry's record. Nothing of it may crash the tool or lose the record of an entry.
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "AppKit/NSRunningApplication.h"
#include "AppKit/NSWorkspace.h"
#include "ApplicationServices/AXConstants.h"
#include "Dispatch/Clock.h"
#include "Dispatch/DispatchQueue.h"
#include "Dispatch/RunLoop.h"
#include "Foundation/JSONNullWriting.h"
#include "FuzzInput.h"
#include "FuzzMachineRoot.h"
#include "FuzzTarget.h"
#include "Main/AppManager/AppManager.h"
#include "Main/AppManager/SwitchReport.h"
#include "Main/Display/model/ApplicationModel.h"
#include "Main/Display/model/ApplicationWindowModel.h"
#include "Main/Display/model/DisplayModel.h"
#include "Sim/AccessibilityServer.h"
#include "Sim/Machine.h"
#include "Sim/Permissions.h"

namespace {

using fuzz::FuzzInput;
namespace sim = mac::sim;

// Attributes the tool reads, where a wrong value may stand in for the real one.
const char* const kReadAttributes[] = {
    mac::kAXTitleAttribute,         mac::kAXSizeAttribute,           mac::kAXPositionAttribute,       mac::kAXWindowsAttribute,
    mac::kAXChildrenAttribute,      mac::kAXMinimizedAttribute,      mac::kAXFullScreenAttribute,     mac::kAXMenuBarAttribute,
    mac::kAXEnabledAttribute,       mac::kAXMenuItemCmdCharAttribute, mac::kAXMenuItemCmdModifiersAttribute,
    mac::kAXCloseButtonAttribute,   mac::kAXMinimizeButtonAttribute, mac::kAXFullScreenButtonAttribute, mac::kAXFocusedWindowAttribute,
    mac::kAXMainWindowAttribute,    mac::kAXRoleAttribute,           mac::kAXHiddenAttribute,
};
const char* const kRoles[] = {"", "AXApplication", "AXWindow", "AXButton", "AXMenuBar", "AXMenuBarItem", "AXMenu", "AXMenuItem"};
const std::int32_t kErrors[] = {-25200, -25201, -25202, -25204, -25205, -25207, -25211, -25212};

template <typename T, std::size_t N>
const T& pick(FuzzInput& in, const T (&list)[N]) {
    return list[in.below(N)];
}

mac::CGRect rect(FuzzInput& in) {
    double x = in.number(), y = in.number(), w = in.number(), h = in.number();
    return mac::CGRect::make(x, y, w, h);
}

sim::AXSubstitute substitute(FuzzInput& in) {
    switch (in.below(7)) {
        case 0: return in.flag();
        case 1: return in.integer();
        case 2: return in.number();
        case 3: return in.text();
        case 4: return mac::CGPoint{in.number(), in.number()};
        case 5: return mac::CGSize{in.number(), in.number()};
        default: return rect(in);
    }
}

std::vector<sim::MenuItem> menus(FuzzInput& in, int depth) {
    std::vector<sim::MenuItem> items(in.below(depth == 0 ? 5 : 4));
    for (auto& item : items) {
        item.title = in.text(16);
        item.commandCharacter = in.below(4) == 0 ? std::string() : in.text(4);
        if (in.flag()) item.commandModifiers = in.integer();
        item.enabled = in.below(4) != 0;
        if (depth < 3 && in.flag()) item.submenu = menus(in, depth + 1);
    }
    return items;
}

// A fresh machine that trusts the tool, with one application made from the input.
std::int32_t application(FuzzInput& in, const std::string& root) {
    auto& machine = sim::Machine::shared();
    mac::DispatchGlobalDrain();
    mac::RunLoop::main().reset();
    machine.reset();
    machine.setRoot(root);
    machine.setConsoleUser("fuzz");
    sim::Permissions::shared().setGranted(sim::Permissions::Kind::accessibility, true);
    mac::NSWorkspace::shared();

    sim::Process process;
    process.bundleIdentifier = "com.example.fuzz";
    process.localizedName = in.text(16);
    if (in.below(4) != 0) process.menuBar = menus(in, 0);
    std::int32_t pid = machine.addProcess(process);
    for (std::size_t n = in.below(6); n > 0; --n) {
        sim::Window w;
        w.ownerPid = pid;
        w.title = in.text();
        w.frame = rect(in);
        std::uint8_t flags = in.byte();
        w.minimized = flags & 1;
        w.fullScreen = flags & 2;
        w.onScreen = !(flags & 4);
        w.buttons = {!(flags & 8), !(flags & 16), !(flags & 32)};
        w.source.kind = sim::PictureSource::Kind::none;
        machine.addWindow(w);
    }
    auto windows = machine.windowServer().windows();
    for (std::size_t n = in.below(5); n > 0; --n) {
        sim::AXFault fault;
        fault.pid = pid;
        if (in.flag() && !windows.empty()) fault.window = windows[in.below(windows.size())]->number;
        fault.role = pick(in, kRoles);
        fault.name = pick(in, kReadAttributes);
        fault.call = sim::AXFault::Call::read;
        if (in.below(4) == 0)
            fault.error = pick(in, kErrors);
        else
            fault.value = substitute(in);
        if (in.flag()) fault.times = 1 + in.below(3);
        sim::AccessibilityServer::shared().addFault(fault);
    }
    return pid;
}

// The record of an entry is always written, whatever the application calls its windows.
void recordOf(const std::shared_ptr<zorvo::DisplayModel>& entry) {
    zorvo::SwitchReport::describe(entry);
    if (!mac::JSONDataWritingAbsentAsNull(zorvo::SwitchReport::record(entry))) abort();
}

}  // namespace

ZORVO_FUZZ_TARGET(AccessibilityValue) {
    static const FuzzMachineRoot root;
    if (!root.made) return 0;
    FuzzInput in(data, size);
    std::int32_t pid = application(in, root.path);
    // The per-screen style, so that each window's screen is worked out from its position and size.
    zorvo::AppManager::shared()->setConfig(zorvo::Config::make(mac::Dictionary{{"desktopDisplayStyle", std::int64_t{0}}}));

    auto model = zorvo::ApplicationModel::make(mac::NSRunningApplication::runningApplicationWithProcessIdentifier(pid));
    if (!model) return 0;
    model->getWindows();
    model->stampFocusedWindow();
    for (const auto& window : model->windows()) {
        window->title();
        window->hasCloseButton();
        window->hasFullScreenButton();
        window->elementWrapper()->size();
        auto entry = zorvo::DisplayModel::make(window);
        entry->canQuit();
        entry->targetScreen();
        recordOf(entry);
    }
    auto appEntry = zorvo::DisplayModel::make(model);
    appEntry->canQuit();
    recordOf(appEntry);
    model->elementWrapper()->findMenuItem(in.integer(), in.text(4));
    // The notices the reads caused are delivered before the next input makes a new machine.
    mac::RunLoop::main().runFor(0);
    return 0;
}
