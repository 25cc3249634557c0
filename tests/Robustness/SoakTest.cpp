// A thousand switches through the real switcher (controller, panels, cells, pictures) on a desktop
// of fifty windows that keeps changing under it, with Accessibility failing in every way it can.
// After every step the switcher must be sound; after the last switch it must hold no more memory
// than after the first.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>

#include "AppKit/NSEventRouter.h"
#include "AppKit/NSWindow.h"
#include "Classes/Main/AppManager/SwitcherTest.h"
#include "Dispatch/DispatchQueue.h"
#include "Main/Display/DisplayWindowController.h"
#include "Main/Display/model/ApplicationWindowModel.h"
#include "Main/Display/model/DisplayModel.h"
#include "QuartzCore/KeptRasters.h"
#include "QuartzCore/PathCoverage.h"
#include "Robustness/SoakWorld.h"
#include "Sim/AccessibilityServer.h"
#include "Sim/BitmapPool.h"
#include "Testing/HeapUsage.h"

namespace zorvo::test {
namespace {

constexpr int kSwitches = 1000;
constexpr std::uint64_t kDefaultSeed = 20261216;
constexpr const char* kSeedVariable = "ZORVO_SOAK_SEED";
// How far the heap may move between the first switch and the last.
constexpr std::int64_t kMemoryAllowance = 1 << 20;
// Failures shown one by one; the rest are only counted.
constexpr std::size_t kFailuresShown = 20;
constexpr std::uint16_t kLeftArrow = 123, kRightArrow = 124, kDownArrow = 125, kUpArrow = 126;

std::uint64_t soakSeed() {
    const char* given = std::getenv(kSeedVariable);
    if (!given || !*given) return kDefaultSeed;
    return std::strtoull(given, nullptr, 10);
}

class SoakTest : public SwitcherTest {
protected:
    // One switch: the hot key pressed, the target moved a few times while the desktop changes, the
    // modifiers let go; then what the end of a switch must leave.
    void performSwitch(SoakWorld& world);
    // What holds at every step of a switch: the selection inside the entries, and no entry whose
    // window is gone unless the list was not rebuilt since it went.
    void checkSwitch(const char* step);
    // What holds once a switch has ended: no panel, no target, only the controller's own monitors.
    void checkEnded();
    // Waits for the pictures in flight and hands them to the main queue.
    void settle();
    void vary(SoakWorld& world);
    // Reads the machine's log of what the switcher asked applications to do, which starts afresh.
    void countActions();
    void fail(const std::string& what);

    int switch_ = 0;
    std::size_t monitors_ = 0;
    std::vector<std::shared_ptr<DisplayModel>> seen_;  // the entries at the previous step of this switch
    std::vector<std::string> failures_;
    int actions_ = 0, failedActions_ = 0;  // what the switcher asked applications to do, and what they refused
};

void SoakTest::fail(const std::string& what) {
    failures_.push_back("switch " + std::to_string(switch_ + 1) + ": " + what);
    if (failures_.size() <= kFailuresShown) ADD_FAILURE() << failures_.back();
}

void SoakTest::settle() {
    mac::DispatchGlobalDrain();
    runFor(0);
}

void SoakTest::vary(SoakWorld& world) {
    // The settings the user may have changed since the last switch.
    if (!world.chance(0.1)) return;
    config()->setDesktopWindowSizeScale(0.6f + 0.2f * static_cast<float>(world.pick(4)));
    config()->setDesktopDisplayStyle(world.chance(0.5) ? DesktopDisplayStyle::perScreen : DesktopDisplayStyle::single);
    config()->setDefaultSelectWindowType(world.pick(2));
    config()->setWindowDisplayMode(static_cast<WindowDisplayMode>(world.pick(5)));
}

void SoakTest::checkSwitch(const char* step) {
    auto m = manager();
    if (!m->isShowing()) return fail(std::string(step) + ": the switcher is not up");
    std::vector<std::shared_ptr<DisplayModel>> shown;
    for (const auto& panel : m->shownEntries()) shown.insert(shown.end(), panel.begin(), panel.end());
    auto n = static_cast<std::int64_t>(shown.size());
    std::int64_t index = m->currentIndex();
    // A list of fewer than two entries moves nothing, so only a longer one bounds the index.
    if (index < 0 || (n >= 2 && index >= n))
        fail(std::string(step) + ": selection " + std::to_string(index) + " outside " + std::to_string(n) + " entries");
    auto target = std::find(shown.begin(), shown.end(), m->nextDisplayModel());
    if (target != shown.end() && target - shown.begin() != index)
        fail(std::string(step) + ": the target is entry " + std::to_string(target - shown.begin()) + ", the selection " + std::to_string(index));
    for (const auto& entry : shown) {
        if (entry->isApp() || !entry->windowModel() || !entry->windowModel()->element()) continue;
        const auto& element = entry->windowModel()->element();
        auto window = machine().window(element->windowNumber());
        if (window && window->ownerPid == element->pid()) continue;
        if (std::find(seen_.begin(), seen_.end(), entry) == seen_.end())
            fail(std::string(step) + ": an entry of window " + std::to_string(element->windowNumber()) + ", which is gone, was listed anew");
    }
    seen_ = std::move(shown);
}

void SoakTest::checkEnded() {
    auto m = manager();
    if (m->isShowing() || !m->displayArr().empty() || m->displayWC() || m->nextDisplayModel() || m->currentIndex() != 0)
        fail("the switcher did not close completely");
    for (const auto& window : mac::NSWindow::windows())
        if (!window->isClosed()) fail("a panel is left open (window " + std::to_string(window->windowNumber()) + ")");
    auto monitors = mac::NSEventRouter::shared().monitorCount();
    if (monitors != monitors_) fail(std::to_string(monitors) + " event monitors installed, " + std::to_string(monitors_) + " expected");
}

void SoakTest::performSwitch(SoakWorld& world) {
    seen_.clear();
    machine().flagsChanged(kOption);
    machine().keyDown(kTab, kOption);
    machine().keyUp(kTab, kOption);
    // The quick switch, the most common one: the keys are up before the tool hears of the press.
    if (world.chance(0.4)) {
        machine().flagsChanged(0);
        // The press handled first: a hung application's waits inside it move the clock on, and the
        // panels' delayed closures count from there.
        runFor(0);
        runFor(0.7);
        settle();
        return checkEnded();
    }
    runFor(0.02);
    checkSwitch("opened");
    // Now and then the pictures are all in before the first move; else they land while the target
    // moves, or on closed panels.
    if (world.chance(0.3)) settle();
    int steps = world.pick(3);
    for (int s = 0; s < steps; ++s) {
        // Mid-switch the desktop changes, and the tool hears of it.
        if (world.chance(0.5)) {
            world.disturb();
            runFor(0.05 * (1 + world.pick(4)));
            checkSwitch("after a change");
        }
        static constexpr std::uint16_t kKeys[] = {kTab, kTab, kTab, kLeftArrow, kRightArrow, kDownArrow, kUpArrow};
        std::uint16_t key = kKeys[world.pick(7)];
        machine().keyDown(key, kOption);
        machine().keyUp(key, kOption);
        runFor(0.01);
        checkSwitch("after a move");
    }
    if (world.chance(0.15)) settle();
    machine().flagsChanged(0);
    // Past the hover lock, the delayed raise and the settling of new windows.
    runFor(0.7);
    settle();
    checkEnded();
}

void SoakTest::countActions() {
    for (const auto& action : mac::sim::AccessibilityServer::shared().takeActionLog()) {
        ++actions_;
        if (action.result != mac::kAXErrorSuccess) ++failedActions_;
    }
}

TEST_F(SoakTest, AThousandSwitchesUnderFaultsLeaveTheSwitcherSoundAndItsMemoryFlat) {
    const std::uint64_t seed = soakSeed();
    std::printf("soak seed %llu (%s replays another)\n", static_cast<unsigned long long>(seed), kSeedVariable);
    SCOPED_TRACE("seed " + std::to_string(seed));
    SoakWorld world(seed);
    world.build();
    manager()->start();
    runFor(1);
    settle();
    monitors_ = mac::NSEventRouter::shared().monitorCount();

    std::size_t heapAfterFirst = 0, residentAfterFirst = 0;
    for (switch_ = 0; switch_ < kSwitches; ++switch_) {
        vary(world);
        // Between switches too the desktop changes, and the tool hears of it.
        for (int d = world.pick(3); d > 0; --d) world.disturb();
        runFor(0.1);
        performSwitch(world);
        countActions();
        world.endSwitch();
        if (switch_ == 0) {
            // Idle frame bitmaps kept for reuse, and the outlines' coverage and boxes' rasters kept
            // for the next panel, are caches of panel-sized buffers, not memory the switches held
            // on to: the readings leave them out.
            mac::sim::BitmapPool::frames().clear();
            mac::PathCoverage::forgetKept();
            mac::KeptRasters::forgetKept();
            heapAfterFirst = mac::test::HeapBytesInUse();
            residentAfterFirst = mac::test::ResidentBytes();
        }
    }
    mac::sim::BitmapPool::frames().clear();
    mac::PathCoverage::forgetKept();
    mac::KeptRasters::forgetKept();
    std::size_t heapAfterLast = mac::test::HeapBytesInUse(), residentAfterLast = mac::test::ResidentBytes();
    auto growth = static_cast<std::int64_t>(heapAfterLast) - static_cast<std::int64_t>(heapAfterFirst);

    std::printf("soak faults injected by kind:\n");
    int total = 0;
    for (const auto& [kind, n] : world.counts()) {
        std::printf("  %6d  %s\n", n, kind.c_str());
        total += n;
    }
    std::printf("  %6d  in all, over %d switches\n", total, kSwitches);
    std::printf("soak actions asked of applications: %d (%d answered with an error)\n", actions_, failedActions_);
    std::printf("soak failures: %zu\n", failures_.size());
    std::printf("soak heap in use: %zu bytes after the first switch, %zu after the last (%+lld)\n", heapAfterFirst, heapAfterLast,
                static_cast<long long>(growth));
    std::printf("soak resident size: %zu bytes after the first switch, %zu after the last\n", residentAfterFirst, residentAfterLast);

    EXPECT_TRUE(failures_.empty()) << failures_.size() << " failures, the first: " << failures_.front();
    EXPECT_LE(std::llabs(growth), kMemoryAllowance);
    // Every error an Accessibility call can answer came up, as did every other kind of disturbance.
    EXPECT_EQ(world.counts().size(), 27u);
}

}  // namespace
}  // namespace zorvo::test
