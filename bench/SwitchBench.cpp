// A whole switch on the simulated machine, in-process, with the tool's own code: from the hot key's
// key-down to the panel's first frame committed and composited; to every visible cell showing its
// picture; and a further press that moves the target. Each also reports the longest single piece of
// main-thread work on the way (per switch, averaged over the switches). The second argument is what one Accessibility call and one window
// capture cost, in microseconds, as on a desktop whose applications answer slowly. Set-up, letting
// go and the closing of the switch are untimed. The first frame's switch also counts the
// Accessibility calls it made, from the press to the target brought forward, per window listed. Run
// under callgrind with --collect-atstart=no, only the timed parts are counted.
#include <benchmark/benchmark.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include "AppKit/NSApplication.h"
#include "AppKit/NSFont.h"
#include "BenchMachine.h"
#include "Dispatch/Clock.h"
#include "Dispatch/DispatchQueue.h"
#include "Dispatch/RunLoop.h"
#include "Dispatch/RunLoopStatistics.h"
#include "Foundation/MachineBundles.h"
#include "Main/AppManager/AppManager.h"
#include "Main/AppManager/DisplayManager.h"
#include "Main/Display/DisplayItem.h"
#include "Main/Display/DisplayWindowController.h"
#include "Main/Display/model/DisplayModel.h"
#include "ObjC/SharedInstance.h"
#include "Sim/AccessibilityServer.h"
#include "Sim/Machine.h"
#include "Sim/ResponseCost.h"

namespace {
using namespace mac;
using zorvo::DisplayManager;
using zorvo::bench::Clock;
using zorvo::bench::seconds;

constexpr std::uint64_t kOption = 0x80000;
constexpr std::uint16_t kTab = 48;
constexpr int kApplications = 10;
constexpr double kWait = 30;  // real seconds before a switch counts as failed

// What a figure times is what callgrind counts when it runs with --collect-atstart=no: instruction
// counts compare on a machine too loaded for wall times to.
struct Counted {
    Counted() { CALLGRIND_TOGGLE_COLLECT; }
    ~Counted() { CALLGRIND_TOGGLE_COLLECT; }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
};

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

// What the window server shows of the panels: each one's committed frame composed at its size.
void composite() {
    auto& machine = sim::Machine::shared();
    for (const auto& p : shownPanels())
        benchmark::DoNotOptimize(machine.compositor().renderWindow(machine.windowServer(), static_cast<std::uint32_t>(p->window()->windowNumber())));
}

bool allPicturesShown() {
    for (const auto& p : shownPanels())
        for (const auto& item : p->vc()->collectionView()->collectionView()->visibleItems()) {
            auto cell = std::dynamic_pointer_cast<zorvo::DisplayItem>(item);
            if (cell && cell->model() && !cell->model()->isApp() && !cell->shotView()->image()) return false;
        }
    return true;
}

void press(sim::Machine& machine) { machine.keyDown(kTab, kOption); }

// The window entries of the switch up now.
std::size_t listedWindows() {
    std::size_t windows = 0;
    for (const auto& panel : DisplayManager::shared()->shownEntries())
        for (const auto& entry : panel) windows += entry->isApp() ? 0 : 1;
    return windows;
}

// A press whose target and the one before lie out of sight redraws nothing: the target is brought
// back to the first cell when the next press would leave the cells in view, so every press measured
// restyles two cells that show.
void keepTargetInView() {
    auto manager = DisplayManager::shared();
    for (const auto& p : shownPanels()) {
        auto visible = p->vc()->collectionView()->collectionView()->indexPathsForVisibleItems();
        if (!visible.count({0, manager->currentIndex() + 1})) manager->moveSelection(-manager->currentIndex(), false);
    }
    RunLoop::main().runFor(0);
}

// Letting go ends the switch; the window it brings forward is raised 0.05 s later.
void letGo(sim::Machine& machine) {
    machine.keyUp(kTab, kOption);
    machine.flagsChanged(0);
    RunLoop::main().runUntil([] { return !DisplayManager::shared()->isShowing(); }, kWait);
    RunLoop::main().runFor(0.2);
    DispatchGlobalDrain();
    RunLoop::main().runFor(0);
}

// A fresh machine: the tool installed and in front with its settings and permissions, and `windows`
// windows spread over ten applications on the main screen, their pictures drawn; the switcher
// controller started, and one switch done.
void boot(int windows, double callCost) {
    zorvo::bench::bootMachine();
    auto& machine = sim::Machine::shared();
    for (int a = 0; a < kApplications; ++a) {
        sim::Process app = zorvo::bench::exampleApplication(a);
        sim::installBundle(app.bundlePath, Dictionary{{"CFBundleIdentifier", app.bundleIdentifier}, {"CFBundleExecutable", app.localizedName}});
        auto pid = machine.addProcess(app);
        // What the application has drawn, at the screen's backing scale; its windows look alike, so
        // two thousand of them need no gigabytes.
        auto picture = sim::MakePicture({}, app.localizedName, 1280, 800, 2)->bitmap();
        for (int w = a; w < windows; w += kApplications)
            machine.windowServer().setPicture(machine.addWindow(zorvo::bench::exampleWindow(pid, w)), picture);
    }
    NSApplication::shared();
    NSFont::warmUp();
    zorvo::AppManager::shared()->setConfig(zorvo::Config::make());
    DisplayManager::shared()->start();
    RunLoop::main().runFor(0.1);
    machine.flagsChanged(kOption);
    press(machine);
    RunLoop::main().runUntil(allPicturesShown, kWait);
    letGo(machine);
    sim::ResponseCost::shared().set(sim::ResponseCost::Kind::accessibilityCall, callCost);
    sim::ResponseCost::shared().set(sim::ResponseCost::Kind::windowCapture, callCost);
}

void shutDown() { zorvo::bench::shutDownMachine(); }

// The longest main-thread block of a switch, averaged over the switches measured.
void reportLongest(benchmark::State& state, double totalSeconds) {
    auto switches = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["longestMainBlockMs"] = totalSeconds * 1000 / switches;
}

void boot(const benchmark::State& state) { boot(static_cast<int>(state.range(0)), static_cast<double>(state.range(1)) * 1e-6); }

const char* failure() {
    if (!DisplayManager::shared()->isShowing()) return "the switcher did not open";
    if (!firstFrameCommitted()) return "the panel was not drawn";
    return "the pictures never came";
}

void BM_SwitchFirstFrame(benchmark::State& state) {
    boot(state);
    auto& machine = sim::Machine::shared();
    auto& accessibility = sim::AccessibilityServer::shared();
    double longest = 0, callsPerWindow = 0;
    for (auto _ : state) {
        machine.flagsChanged(kOption);
        RunLoopResetLongestWork();
        auto callsBefore = accessibility.callCount();
        auto start = Clock::now();
        bool shown = false;
        {
            Counted counted;
            press(machine);
            shown = RunLoop::main().runUntil(firstFrameCommitted, kWait);
            composite();
        }
        auto frame = Clock::now();
        longest += RunLoopLongestWork();
        if (!shown) {
            state.SkipWithError(failure());
            break;
        }
        state.SetIterationTime(seconds(start, frame));
        // The pictures still on their way land before the switch ends, outside the figures.
        RunLoop::main().runUntil(allPicturesShown, kWait);
        auto windows = listedWindows();
        letGo(machine);
        callsPerWindow += static_cast<double>(accessibility.callCount() - callsBefore) / static_cast<double>(std::max<std::size_t>(windows, 1));
    }
    reportLongest(state, longest);
    state.counters["axCallsPerWindow"] = callsPerWindow / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    shutDown();
}
BENCHMARK(BM_SwitchFirstFrame)
    ->ArgNames({"windows", "callCostUs"})
    ->ArgsProduct({{10, 50, 500, 2000}, {0, 200}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The longest block counted here is the pictures' part: from the first frame to the last picture.
void BM_SwitchAllPictures(benchmark::State& state) {
    boot(state);
    auto& machine = sim::Machine::shared();
    double longest = 0;
    for (auto _ : state) {
        machine.flagsChanged(kOption);
        auto start = Clock::now();
        press(machine);
        bool shown = RunLoop::main().runUntil(firstFrameCommitted, kWait);
        RunLoopResetLongestWork();
        bool complete = false;
        {
            Counted counted;  // the pictures' part only
            complete = shown && RunLoop::main().runUntil(allPicturesShown, kWait);
            RunLoop::main().runFor(0);  // the last pictures drawn and committed
            composite();
        }
        auto done = Clock::now();
        longest += RunLoopLongestWork();
        if (!complete) {
            state.SkipWithError(failure());
            break;
        }
        state.SetIterationTime(seconds(start, done));
        letGo(machine);
    }
    reportLongest(state, longest);
    shutDown();
}
BENCHMARK(BM_SwitchAllPictures)
    ->ArgNames({"windows", "callCostUs"})
    ->ArgsProduct({{10, 50, 500, 2000}, {0, 200}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The switcher stays up while the hot key is pressed again and again: each press moves the target
// and the panels are drawn anew.
void BM_SwitchRepeat(benchmark::State& state) {
    boot(state);
    auto& machine = sim::Machine::shared();
    machine.flagsChanged(kOption);
    press(machine);
    machine.keyUp(kTab, kOption);
    if (!RunLoop::main().runUntil(firstFrameCommitted, kWait) || !RunLoop::main().runUntil(allPicturesShown, kWait)) {
        state.SkipWithError(failure());
        shutDown();
        return;
    }
    RunLoop::main().runFor(1);  // past the hover lock
    double longest = 0;
    for (auto _ : state) {
        keepTargetInView();
        auto panels = shownPanels();
        std::vector<sim::BitmapRef> before;
        for (const auto& p : panels) before.push_back(p->window()->picture());
        auto redrawn = [&] {
            for (std::size_t i = 0; i < panels.size(); ++i)
                if (panels[i]->window()->picture() != before[i]) return true;
            return false;
        };
        RunLoopResetLongestWork();
        auto start = Clock::now();
        bool moved = false;
        {
            Counted counted;
            press(machine);
            moved = RunLoop::main().runUntil(redrawn, kWait);
            composite();
        }
        auto done = Clock::now();
        longest += RunLoopLongestWork();
        if (!moved) {
            state.SkipWithError("the panel was not redrawn");
            break;
        }
        state.SetIterationTime(seconds(start, done));
        machine.keyUp(kTab, kOption);
        RunLoop::main().runFor(0);
    }
    reportLongest(state, longest);
    letGo(machine);
    shutDown();
}
BENCHMARK(BM_SwitchRepeat)->ArgNames({"windows", "callCostUs"})->Args({50, 0})->Args({50, 200})->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
