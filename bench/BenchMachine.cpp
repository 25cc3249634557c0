#include "BenchMachine.h"

#include <stdlib.h>

#include <filesystem>

#include "AppKit/NSEventRouter.h"
#include "Dispatch/Clock.h"
#include "Dispatch/DispatchQueue.h"
#include "Dispatch/RunLoop.h"
#include "Foundation/MachineBundles.h"
#include "Foundation/NSBundle.h"
#include "Main/AppManager/DisplayManager.h"
#include "Sim/Machine.h"
#include "Sim/Permissions.h"

namespace zorvo::bench {

namespace {
constexpr const char* kToolBundle = "/Applications/Zorvo.app/Contents/Library/LoginItems/ZorvoTool.app";
}  // namespace

double seconds(Clock::time_point from, Clock::time_point to) { return std::chrono::duration<double>(to - from).count(); }

void bootMachine() {
    using namespace mac;
    DispatchGlobalDrain();
    RunLoop::main().reset();
    mac::Clock::useVirtualTime(1.8e9);
    auto& machine = sim::Machine::shared();
    machine.reset();
    NSEventRouter::shared();
    static const std::string root = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "zorvo-bench-XXXXXX").string();
        return mkdtemp(pattern.data()) ? pattern : std::string();
    }();
    machine.setRoot(root);
    machine.setConsoleUser("bench");
    machine.addUser({"bench", 501, "/Users/bench"});
    machine.setEnvironmentValue("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    std::filesystem::create_directories(machine.hostPath("/Users/bench/Library/Preferences"));
    machine.setScreens({sim::Screen{1, CGRect::make(0, 0, 1728, 1117), CGRect::make(0, 0, 1728, 1080), true, 2.0}});
    sim::installBundle(kToolBundle, Dictionary{{"CFBundleIdentifier", "cn.mirelon.ZorvoTool"}, {"CFBundleExecutable", "ZorvoTool"}, {"LSUIElement", true}});
    NSBundle::setMain(NSBundle::make(kToolBundle));
    sim::Process tool;
    tool.bundleIdentifier = "cn.mirelon.ZorvoTool";
    tool.bundlePath = kToolBundle;
    tool.localizedName = "ZorvoTool";
    tool.activationPolicy = 1;
    tool.isCurrent = true;
    machine.setFrontmostProcess(machine.addProcess(tool));
    sim::Permissions::shared().setGranted(sim::Permissions::Kind::accessibility, true);
    sim::Permissions::shared().setGranted(sim::Permissions::Kind::screenRecording, true);
}

void shutDownMachine() {
    DisplayManager::shared()->stop();
    mac::DispatchGlobalDrain();
    mac::RunLoop::main().reset();
    mac::sim::Machine::shared().reset();
    mac::Clock::useRealTime();
}

mac::sim::Process exampleApplication(int index) {
    mac::sim::Process app;
    app.bundleIdentifier = "com.example.App" + std::to_string(index);
    app.localizedName = "App" + std::to_string(index);
    app.bundlePath = "/Applications/App" + std::to_string(index) + ".app";
    return app;
}

mac::sim::Window exampleWindow(std::int32_t ownerPid, int index) {
    mac::sim::Window window;
    window.ownerPid = ownerPid;
    window.title = "Document " + std::to_string(index);
    window.frame = mac::CGRect::make(40 + (index % 20) * 30, 60 + (index % 15) * 20, 640, 400);
    return window;
}

}  // namespace zorvo::bench
