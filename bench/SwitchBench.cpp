// A whole switch on the simulated machine, in-process: from the hot key's key-down to the panel's
// first frame committed and composited, then to every visible window picture shown, with the longest
// single piece of main-thread work on the way. Set-up and the closing of the switch are untimed.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>

#include "AppKit/NSApplication.h"
#include "AppKit/NSFont.h"
#include "Dispatch/Clock.h"
#include "Dispatch/DispatchQueue.h"
#include "Dispatch/RunLoop.h"
#include "Dispatch/RunLoopStatistics.h"
#include "Main/AppManager/AppManager.h"
#include "Main/AppManager/DisplayManager.h"
#include "Main/Display/DisplayItem.h"
#include "Main/Display/DisplayWindowController.h"
#include "Main/Display/model/DisplayModel.h"
#include "Sim/Machine.h"
#include "Sim/Permissions.h"

namespace {
using namespace mac;
using zorvo::DisplayManager;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kOption = 524288;
constexpr std::uint16_t kTab = 48;
constexpr int kApplications = 10;

std::vector<std::shared_ptr<zorvo::DisplayWindowController>> shownPanels() {
    auto manager = DisplayManager::shared();
    auto panels = manager->displayArr();
    if (manager->displayWC()) panels.push_back(manager->displayWC());
    std::vector<std::shared_ptr<zorvo::DisplayWindowController>> shown;
    for (const auto& p : panels)
        if (p->window() && p->window()->isVisible()) shown.push_back(p);
    return shown;
}

bool firstFrameCommitted() {
    if (!DisplayManager::shared()->isShowing()) return false;
    auto panels = shownPanels();
    if (panels.empty()) return false;
    for (const auto& p : panels)
        if (!p->window()->picture()) return false;
    return true;
}

bool allPicturesShown() {
    for (const auto& p : shownPanels())
        for (const auto& item : p->vc()->collectionView()->collectionView()->visibleItems()) {
            auto cell = std::dynamic_pointer_cast<zorvo::DisplayItem>(item);
            if (cell && cell->model() && !cell->model()->isApp() && !cell->shotView()->image()) return false;
        }
    return true;
}

// A fresh machine: the tool in front with its settings and permissions, and `windows` windows
// spread over ten applications on the main screen; the switcher controller started.
void boot(int windows) {
    DispatchGlobalDrain();
    RunLoop::main().reset();
    mac::Clock::useVirtualTime(1.8e9);
    auto& machine = sim::Machine::shared();
    machine.reset();
    static std::string root = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "zorvo-bench-XXXXXX").string();
        return mkdtemp(pattern.data()) ? pattern : std::string();
    }();
    machine.setRoot(root);
    machine.setConsoleUser("bench");
    std::filesystem::create_directories(machine.hostPath("/Users/bench/Library/Preferences"));
    machine.setScreens({sim::Screen{1, CGRect::make(0, 0, 1728, 1117), CGRect::make(0, 0, 1728, 1080), true, 2.0}});
    sim::Process tool;
    tool.bundleIdentifier = "cn.mirelon.ZorvoTool";
    tool.isCurrent = true;
    machine.setFrontmostProcess(machine.addProcess(tool));
    for (int a = 0; a < kApplications; ++a) {
        sim::Process app;
        app.bundleIdentifier = "com.example.App" + std::to_string(a);
        app.localizedName = "App " + std::to_string(a);
        app.bundlePath = "/Applications/App" + std::to_string(a) + ".app";
        auto pid = machine.addProcess(app);
        for (int w = a; w < windows; w += kApplications) {
            sim::Window window;
            window.ownerPid = pid;
            window.title = "Document " + std::to_string(w);
            window.frame = CGRect::make(40 + (w % 20) * 30, 60 + (w % 15) * 20, 640, 400);
            machine.addWindow(window);
        }
    }
    sim::Permissions::shared().setGranted(sim::Permissions::Kind::accessibility, true);
    sim::Permissions::shared().setGranted(sim::Permissions::Kind::screenRecording, true);
    NSApplication::shared();
    NSFont::warmUp();
    zorvo::AppManager::shared()->setConfig(zorvo::Config::make());
    DisplayManager::shared()->start();
    RunLoop::main().runFor(0.1);
}

void BM_SwitchFromHotKey(benchmark::State& state) {
    boot(static_cast<int>(state.range(0)));
    auto& machine = sim::Machine::shared();
    double pictures = 0, longest = 0;
    for (auto _ : state) {
        RunLoopResetLongestWork();
        auto start = Clock::now();
        machine.flagsChanged(kOption);
        machine.keyDown(kTab, kOption);
        bool shown = RunLoop::main().runUntil(firstFrameCommitted, 30);
        benchmark::DoNotOptimize(machine.compositor().renderScreen(machine, 0));
        auto firstFrame = Clock::now();
        bool complete = RunLoop::main().runUntil(allPicturesShown, 30);
        RunLoop::main().runFor(0);  // the pictures drawn and committed
        auto done = Clock::now();
        longest += RunLoopLongestWork();
        if (!shown || !complete) {
            state.SkipWithError(!DisplayManager::shared()->isShowing() ? "the switcher did not open" : !shown ? "the panel was not drawn" : "the pictures never came");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(firstFrame - start).count());
        pictures += std::chrono::duration<double>(done - start).count();
        // Letting go ends the switch, outside the figures.
        machine.keyUp(kTab, kOption);
        machine.flagsChanged(0);
        RunLoop::main().runUntil([] { return !DisplayManager::shared()->isShowing(); }, 30);
        RunLoop::main().runFor(0.2);
    }
    double n = static_cast<double>(state.iterations());
    state.counters["allPictures_ms"] = benchmark::Counter(pictures * 1000 / n);
    state.counters["longestBlock_ms"] = benchmark::Counter(longest * 1000 / n);
    DisplayManager::shared()->stop();
}
BENCHMARK(BM_SwitchFromHotKey)->Arg(10)->Arg(50)->Arg(500)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
