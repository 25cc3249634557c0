// A scenario played as the executable plays it: put into a fresh machine and its timeline run to the
// end at virtual speed, so that every event meets windows, applications and values the file chose
// (numbers of windows that do not exist, sizes of any magnitude, applications that quit before
// their events). The timeline always reaches its end.
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

#include "Dispatch/Clock.h"
#include "Dispatch/DispatchQueue.h"
#include "Dispatch/RunLoop.h"
#include "FuzzTarget.h"
#include "Scenario/Scenario.h"
#include "Sim/Machine.h"

namespace {

constexpr double kEpoch = 1797325200.0;

// The machine's root, emptied before each scenario; gone at exit.
struct TimelineMachineRoot {
    std::string path = (std::filesystem::temp_directory_path() / "zorvo-fuzz-XXXXXX").string();
    bool made = mkdtemp(path.data()) != nullptr;
    ~TimelineMachineRoot() {
        std::error_code ec;
        if (made) std::filesystem::remove_all(path, ec);
    }
    void empty() const {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(path, ec)) std::filesystem::remove_all(entry.path(), ec);
    }
};

}  // namespace

ZORVO_FUZZ_TARGET(ScenarioTimeline) {
    static const TimelineMachineRoot root;
    if (!root.made) return 0;
    auto scenario = mac::sim::Scenario::parse(std::string(reinterpret_cast<const char*>(data), size));
    if (!scenario) return 0;

    auto& machine = mac::sim::Machine::shared();
    mac::DispatchGlobalDrain();
    mac::RunLoop::main().reset();
    mac::Clock::useVirtualTime(kEpoch);
    machine.reset();
    // Inside this process only: the fuzzer never reaches a bus.
    machine.setEnvironmentValue("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    root.empty();
    machine.setRoot(root.path);
    scenario->apply(machine);

    double last = 0;
    for (const auto& event : scenario->timeline()) last = std::max(last, event.at);
    bool done = false;
    scenario->scheduleTimeline(nullptr, [&done] { done = true; });
    mac::RunLoop::main().runFor(last + 1);
    if (!done) abort();
    mac::RunLoop::main().reset();
    return 0;
}
