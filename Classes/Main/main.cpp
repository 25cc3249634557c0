// ZorvoTool: takes no arguments. The machine it runs on comes from the scenario file named by
// ZORVO_SCENARIO (else the built-in one), below the root folder named by ZORVO_ROOT (else one lasting
// folder in the user's data directory, used again at every start; a relaunched instance shares the
// root through the environment).

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "AppKit/NSApplication.h"
#include "AppKit/NSWorkspace.h"
#include "Dispatch/Clock.h"
#include "Foundation/NSBundle.h"
#include "Main/AppDelegate.h"
#include "Main/Reporter.h"
#include "Scenario/Scenario.h"
#include "Sim/AccessibilityServer.h"
#include "Sim/Machine.h"
#include "Sim/SoundSettings.h"
#include "Sim/StandInPrograms.h"

namespace {

std::string environmentText(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// $XDG_DATA_HOME, else ~/.local/share: where a user's programs keep what lasts.
std::string lastingRoot() {
    std::string data = environmentText("XDG_DATA_HOME");
    if (data.empty()) {
        std::string home = environmentText("HOME");
        if (home.empty()) return {};
        data = home + "/.local/share";
    }
    return data + "/ZorvoTool/machine";
}

std::string prepareRoot() {
    std::string root = environmentText("ZORVO_ROOT");
    if (root.empty()) {
        root = lastingRoot();
        if (root.empty()) return {};
        setenv("ZORVO_ROOT", root.c_str(), 1);
    }
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    return std::filesystem::is_directory(root, ec) ? std::filesystem::absolute(root, ec).string() : std::string();
}

// This very process, as the machine and the workspace list it: the tool's real assembled bundle.
void registerThisProcess(const std::shared_ptr<mac::NSBundle>& bundle) {
    mac::sim::Process self;
    self.bundleIdentifier = bundle->bundleIdentifier().value_or("");
    self.bundlePath = bundle->bundlePath();
    mac::Value name = bundle->objectForInfoDictionaryKey("CFBundleDisplayName");
    self.localizedName = name.string() ? *name.string() : "ZorvoTool";
    self.activationPolicy = bundle->objectForInfoDictionaryKey("LSUIElement").boolValue() ? 1 : 0;
    self.isCurrent = true;
    mac::sim::Machine::shared().addProcess(self);
}

// What the machine itself does, for the tool's record: the application in front, the windows
// raised, closed, minimised and taken into or out of full screen (the tool's own panels aside), the
// applications that quit, the URLs that open and the alert sounds played.
void recordMachineEvents() {
    using mac::sim::Machine;
    auto& machine = Machine::shared();
    auto nameOf = [](const mac::sim::Process& p) { return p.localizedName.empty() ? p.bundleIdentifier : p.localizedName; };
    machine.addProcessObserver(
        [nameOf](const std::string& change, const mac::sim::ProcessRef& process) {
            const mac::sim::Process& p = *process;
            if (change == "activated") zorvo::Reporter::report("frontmost", {{"bundleId", p.bundleIdentifier}}, "machine: " + nameOf(p) + " is in front");
            if (change == "terminated") zorvo::Reporter::report("appTerminated", {{"bundleId", p.bundleIdentifier}}, "machine: " + nameOf(p) + " quit");
        },
        true);
    mac::sim::AccessibilityServer::shared().setActionObserver([](const mac::sim::AXActionRecord& action) {
        if (action.name != "AXRaise" || action.result != 0 || action.window == 0) return;
        zorvo::Reporter::report("windowRaised", {{"number", action.window}},
                                "machine: window " + std::to_string(action.window) + " \"" + action.title + "\" raised");
    });
    // Closing, minimising and full screen show as differences from the windows seen before.
    struct Seen {
        bool minimized, fullScreen;
    };
    static std::mutex seenMutex;
    static std::map<std::uint32_t, Seen> seen;
    auto look = [] {
        auto& m = Machine::shared();
        auto tool = m.currentProcess();
        std::map<std::uint32_t, Seen> now;
        for (const auto& w : m.windows())
            if (!tool || w->ownerPid != *tool) now[w->number] = {w->minimized, w->fullScreen};
        return now;
    };
    seen = look();
    machine.addSystemObserver(
        [look](Machine::SystemEvent event) {
            if (event != Machine::SystemEvent::windowsChanged) return;
            std::lock_guard lock(seenMutex);
            auto now = look();
            for (const auto& [number, before] : seen) {
                auto found = now.find(number);
                std::string window = "machine: window " + std::to_string(number);
                if (found == now.end()) {
                    zorvo::Reporter::report("windowClosed", {{"number", number}}, window + " closed");
                    continue;
                }
                if (!before.minimized && found->second.minimized) zorvo::Reporter::report("windowMinimized", {{"number", number}}, window + " minimised");
                if (before.fullScreen != found->second.fullScreen)
                    zorvo::Reporter::report("windowFullScreen", {{"number", number}, {"fullScreen", found->second.fullScreen}},
                                            window + (found->second.fullScreen ? " entered full screen" : " left full screen"));
            }
            seen = std::move(now);
        },
        true);
    mac::sim::SoundSettings::shared().setAlertSoundObserver([](std::uint32_t soundID) {
        zorvo::Reporter::report("alertSound", {{"sound", static_cast<std::int64_t>(soundID)}}, "machine: the alert sound played");
    });
    mac::NSWorkspace::shared()->setOpenObserver(
        [](const mac::URL& url) { zorvo::Reporter::report("urlOpened", {{"url", url.absoluteString()}}, "machine: opened " + url.absoluteString()); });
}

}  // namespace

int main() {
    std::string file = environmentText("ZORVO_SCENARIO");
    auto scenario = file.empty() ? mac::Result(mac::sim::Scenario::builtIn()) : mac::sim::Scenario::load(file);
    if (!scenario) {
        std::fprintf(stderr, "ZorvoTool: %s\n", scenario.error().c_str());
        return 2;
    }
    std::string root = prepareRoot();
    if (root.empty()) {
        std::fprintf(stderr, "ZorvoTool: the machine root folder %s cannot be made\n", environmentText("ZORVO_ROOT").c_str());
        return 2;
    }

    if (scenario->timeMode() == mac::sim::Scenario::TimeMode::virtualTime) mac::Clock::useVirtualTime(mac::Clock::wallTime());
    auto& machine = mac::sim::Machine::shared();
    machine.setRoot(root);
    scenario->apply(machine);
    if (!mac::sim::InstallStandInPrograms(ZORVO_TOOLS_DIR))
        std::fprintf(stderr, "ZorvoTool: the stand-in programs of %s could not be placed in the machine root\n", ZORVO_TOOLS_DIR);

    auto bundle = mac::NSBundle::main();
    mac::NSBundle::setMain(bundle);
    registerThisProcess(bundle);

    zorvo::Reporter::start();
    recordMachineEvents();
    zorvo::Reporter::report("machine", {{"root", root}, {"virtualTime", mac::Clock::isVirtual()}},
                            "machine: scenario \"" + (scenario->name().empty() ? file : scenario->name()) + "\" with " +
                                std::to_string(machine.processes().size() - 1) + " other running applications and " +
                                std::to_string(machine.windows().size()) + " windows, root " + root + ", " +
                                (mac::Clock::isVirtual() ? "virtual" : "real") + " time");
    zorvo::Reporter::print("started: " + bundle->bundleIdentifier().value_or("?") + " from " + bundle->bundlePath());
    // The timeline runs at virtual speed; after it the clock follows real time, so a tool left running
    // idles between its timers instead of racing virtual time forward.
    scenario->scheduleTimeline([](const mac::sim::ScenarioEvent& event) { zorvo::Reporter::print("scenario: " + event.description()); },
                               [] { mac::Clock::followRealTime(); });

    // The application holds its delegate weakly.
    auto delegate = zorvo::AppDelegate::make();
    int status = mac::NSApplicationMain(delegate);
    zorvo::Reporter::print("exited with status " + std::to_string(status));
    return status;
}
