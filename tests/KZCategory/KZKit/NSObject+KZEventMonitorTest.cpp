/*
 * Checks the helpers that store event-monitor tokens on an owner object. Adding a monitor
 * registers it with the platform's event router and stores the token; removing one unregisters it
 * and drops the stored copies. The fixture runs this tool and another application, so switching
 * the frontmost process separates global monitors (other applications' events) from local ones
 * (this application's). platformMonitors counts what the router still holds.
 */
#include "KZKit/NSObject+KZEventMonitor.h"

#include "AppKit/NSEventRouter.h"
#include "Testing/MachineTest.h"

using namespace mac;

class KZEventMonitorTest : public mac::test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        tool_ = addApplication("cn.mirelon.ZorvoTool", true);
        other_ = addApplication("com.apple.finder");
    }
    // The router counts monitors across all owners, so it also reveals registrations that no store
    // holds.
    std::size_t platformMonitors() const { return NSEventRouter::shared().monitorCount(); }
    // Changes the modifiers once with this application frontmost and once with another.
    void changeFlagsInBothApplications() {
        // Command is pressed while the tool is frontmost, so only the local monitor sees it. The
        // release to 0 happens in the other application, so only the global monitor sees that.
        machine().setFrontmostProcess(tool_);
        machine().flagsChanged(NSEventModifierFlagCommand);
        machine().setFrontmostProcess(other_);
        machine().flagsChanged(0);
        runFor(0);
    }

    static constexpr std::uint64_t kFlagsChanged = 0x1000;
    std::int32_t tool_ = 0, other_ = 0;
    std::shared_ptr<NSObject> owner_ = NSObject::make();
};

TEST_F(KZEventMonitorTest, OneClosureForGlobalAndLocalStoresTwoTokensAndRemoveAllStopsBoth) {
    std::vector<std::uint64_t> seen;
    // One closure is installed both globally and locally, which is why two tokens and two router
    // monitors appear.
    kz::addEventMonitor(*owner_, kFlagsChanged, [&](const NSEventRef& e) {
        seen.push_back(e->modifierFlags() & NSEventModifierFlagDeviceIndependentFlagsMask);
        return e;
    });
    EXPECT_EQ(kz::monitors(*owner_).size(), 2u);
    EXPECT_EQ(platformMonitors(), 2u);
    changeFlagsInBothApplications();
    // Masking with the device-independent mask drops device bits, so only Command and then 0 are
    // recorded.
    EXPECT_EQ(seen, (std::vector<std::uint64_t>{NSEventModifierFlagCommand, 0}));

    kz::removeAllMonitors(*owner_);
    EXPECT_TRUE(kz::monitors(*owner_).empty());
    EXPECT_EQ(platformMonitors(), 0u);
    // Once both monitors are removed, neither fires, and seen keeps its two entries.
    changeFlagsInBothApplications();
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(KZEventMonitorTest, LocalMonitorThatReturnsNoEventSwallowsIt) {
    std::vector<std::uint16_t> reachedApplication, reachedLater;
    NSEventRouter::shared().setApplicationSink([&](const NSEventRef& e) { reachedApplication.push_back(e->keyCode()); });
    const std::uint64_t keyDown = NSEventMaskFromType(NSEventTypeKeyDown);
    // Returning nullptr for key 53 stops the event: neither the application sink nor the monitor
    // added after this one sees it. Key 0 reaches both.
    auto token = kz::addLocalEventMonitor(*owner_, keyDown, [](const NSEventRef& e) { return e->keyCode() == 53 ? nullptr : e; });
    kz::addLocalEventMonitor(*owner_, keyDown, [&](const NSEventRef& e) {
        reachedLater.push_back(e->keyCode());
        return e;
    });
    ASSERT_TRUE(token);
    // The first token returned is stored first.
    EXPECT_EQ(kz::monitors(*owner_).front(), token);

    machine().setFrontmostProcess(tool_);
    machine().keyDown(53, 0);
    machine().keyDown(0, 0);
    runFor(0);
    EXPECT_EQ(reachedApplication, std::vector<std::uint16_t>{0});
    EXPECT_EQ(reachedLater, std::vector<std::uint16_t>{0});
}

TEST_F(KZEventMonitorTest, GlobalMonitorSeesOnlyOtherApplicationsEvents) {
    std::vector<std::uint16_t> seen;
    auto token = kz::addGlobalEventMonitor(*owner_, NSEventMaskFromType(NSEventTypeKeyDown),
                                           [&](const NSEventRef& e) { seen.push_back(e->keyCode()); });
    // A global-only add stores exactly one token.
    EXPECT_EQ(kz::monitors(*owner_), std::vector<ObjectRef>{token});
    machine().setFrontmostProcess(tool_);
    machine().keyDown(1, 0);
    machine().setFrontmostProcess(other_);
    machine().keyDown(2, 0);
    runFor(0);
    // Key 1 came while the tool was frontmost, so the global monitor never saw it.
    EXPECT_EQ(seen, std::vector<std::uint16_t>{2});
}

TEST_F(KZEventMonitorTest, RemovingOneTokenDropsEveryStoredCopyAndLeavesForeignStoresAlone) {
    auto keep = NSEvent::addGlobalMonitorForEvents(kFlagsChanged, [](const NSEventRef&) {});
    auto drop = NSEvent::addGlobalMonitorForEvents(kFlagsChanged, [](const NSEventRef&) {});
    auto foreign = NSEvent::addLocalMonitorForEvents(kFlagsChanged, [](const NSEventRef& e) { return e; });
    // The store keeps duplicates and their order; a null token and an empty list add nothing.
    kz::addMonitors(*owner_, {drop, keep});
    kz::addMonitor(*owner_, drop);
    kz::addMonitor(*owner_, nullptr);
    kz::addMonitors(*owner_, {});
    EXPECT_EQ(kz::monitors(*owner_), (std::vector<ObjectRef>{drop, keep, drop}));

    // Every stored copy of drop goes and it is unregistered, so keep and foreign still count with
    // the router.
    kz::removeMonitor(*owner_, drop);
    EXPECT_EQ(kz::monitors(*owner_), std::vector<ObjectRef>{keep});
    EXPECT_EQ(platformMonitors(), 2u);

    kz::removeMonitor(*owner_, foreign);  // never stored here: gone from the platform, store unchanged
    EXPECT_EQ(kz::monitors(*owner_), std::vector<ObjectRef>{keep});
    EXPECT_EQ(platformMonitors(), 1u);

    auto stranger = NSObject::make();
    // Removing through an object that never stored keep still unregisters it from the router, and
    // leaves that object's store empty.
    kz::removeMonitor(*stranger, keep);
    EXPECT_TRUE(kz::monitors(*stranger).empty());
    EXPECT_EQ(platformMonitors(), 0u);
}

TEST_F(KZEventMonitorTest, RemoveAllOnAnObjectWithoutMonitorsDoesNothing) {
    auto other = NSEvent::addGlobalMonitorForEvents(kFlagsChanged, [](const NSEventRef&) {});
    kz::removeAllMonitors(*owner_);
    EXPECT_TRUE(kz::monitors(*owner_).empty());
    EXPECT_EQ(platformMonitors(), 1u);
    // Unregisters the foreign monitor so no registration outlives the test.
    NSEvent::removeMonitor(other);
}
