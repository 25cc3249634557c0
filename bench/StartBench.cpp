// The tool's start on a desktop of many running applications, each with one window, in-process with
// the tool's own code: from the application's "did finish launching" to the "launched" report,
// which follows the tracking of every running application. The machine itself (its applications,
// windows and the tool's bundle) is set up untimed, as it stands before the tool is started. A
// second figure, untilIdleMs, adds the work the start left queued on the main thread, which a first
// press of the hot key would wait behind.
#include <benchmark/benchmark.h>

#include "AppKit/NSApplication.h"
#include "BenchMachine.h"
#include "Dispatch/RunLoop.h"
#include "Foundation/NSNotificationCenter.h"
#include "Main/AppDelegate.h"
#include "Main/AppManager/DisplayManager.h"
#include "Sim/Machine.h"
#include "Sim/MenuBar.h"

namespace {
using namespace mac;
using zorvo::bench::Clock;
using zorvo::bench::seconds;

// A fresh machine with the tool and `applications` running applications, each with the standard
// menus and one window.
void boot(int applications) {
    zorvo::bench::bootMachine();
    auto& machine = sim::Machine::shared();
    for (int a = 0; a < applications; ++a) {
        sim::Process app = zorvo::bench::exampleApplication(a);
        app.menuBar = sim::StandardMenuBar(app.localizedName);
        machine.addWindow(zorvo::bench::exampleWindow(machine.addProcess(app), a));
    }
    NSApplication::shared();
    RunLoop::main().runFor(0);
}

void BM_ToolStart(benchmark::State& state) {
    double idle = 0;
    for (auto _ : state) {
        state.PauseTiming();
        boot(static_cast<int>(state.range(0)));
        state.ResumeTiming();
        auto delegate = zorvo::AppDelegate::make();
        auto start = Clock::now();
        delegate->applicationDidFinishLaunching(NSNotification::make(NSApplicationDidFinishLaunchingNotification));
        auto launched = Clock::now();
        RunLoop::main().runFor(0);
        idle += seconds(start, Clock::now());
        state.SetIterationTime(seconds(start, launched));
        bool tracked = zorvo::DisplayManager::shared()->appArr().size() == static_cast<std::size_t>(state.range(0));
        state.PauseTiming();
        zorvo::bench::shutDownMachine();
        state.ResumeTiming();
        if (!tracked) {
            state.SkipWithError("not every application was tracked");
            break;
        }
    }
    state.counters["untilIdleMs"] = idle * 1000 / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}
BENCHMARK(BM_ToolStart)->ArgName("applications")->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
