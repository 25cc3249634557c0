/*
 * Tests how input from the simulated machine is routed in this application. Local monitors see
 * events while this application is frontmost and can swallow one by returning null. Global
 * monitors see events bound for other applications, and a registered hot key is taken before the
 * application. Whatever survives reaches the application sink. The fixture registers this
 * application and one other so each test can switch the frontmost process between them, and each
 * test queues input and then runs the loop once with runFor(0) before checking.
 */
#include "AppKit/NSEventRouter.h"

#include "Carbon/EventHotKeys.h"
#include "CoreGraphics/CGEventTap.h"
#include "Sim/Permissions.h"
#include "Testing/MachineTest.h"

using namespace mac;

class NSEventRouterTest : public test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        // The true flag makes this the application under test, whose frontmost events go to local
        // monitors.
        self_ = addApplication("cn.mirelon.ZorvoTool", true);
        other_ = addApplication("com.apple.Safari");
    }
    std::int32_t self_ = 0, other_ = 0;
};

TEST_F(NSEventRouterTest, LocalMonitorsWhenThisApplicationIsFrontmostElseGlobal) {
    std::vector<std::string> seen;
    auto local = NSEvent::addLocalMonitorForEvents(NSEventMaskFromType(NSEventTypeKeyDown), [&](const NSEventRef& e) {
        seen.push_back("local " + std::to_string(e->keyCode()));
        return e;
    });
    auto global = NSEvent::addGlobalMonitorForEvents(NSEventMaskFromType(NSEventTypeKeyDown) | NSEventMaskFromType(NSEventTypeFlagsChanged),
                                                     [&](const NSEventRef& e) { seen.push_back("global " + std::to_string(e->type())); });
    machine().setFrontmostProcess(self_);
    // With this application in front, key 35 reaches only the local monitor and not the global
    // one.
    machine().keyDown(35, 0);
    machine().setFrontmostProcess(other_);
    machine().keyDown(36, 0);
    machine().flagsChanged(NSEventModifierFlagOption);
    runFor(0);
    // The global monitor logs event types, not key codes: 10 is the key down and 12 the flags
    // change, both sent while the other application was in front.
    EXPECT_EQ(seen, (std::vector<std::string>{"local 35", "global 10", "global 12"}));
    // The modifier state follows the last flags change even though no local monitor was listening
    // for it.
    EXPECT_EQ(NSEvent::currentModifierFlags(), NSEventModifierFlagOption);

    NSEvent::removeMonitor(local);
    NSEvent::removeMonitor(global);
    machine().keyDown(1, 0);
    runFor(0);
    // Once both monitors are removed, the next key down adds nothing to the log.
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(NSEventRouterTest, SwallowedEventsAndHotKeysStopTheRoute) {
    machine().setFrontmostProcess(self_);
    std::vector<std::uint16_t> reachedApp;
    NSEventRouter::shared().setApplicationSink([&](const NSEventRef& e) { reachedApp.push_back(e->keyCode()); });
    // Returning null for key 53 swallows it before the application sees it, and every other key
    // passes through unchanged.
    auto swallow = NSEvent::addLocalMonitorForEvents(NSEventMaskFromType(NSEventTypeKeyDown),
                                                     [](const NSEventRef& e) { return e->keyCode() == 53 ? nullptr : e; });
    EventHotKeyRef hotKey;
    // Key 48 with no modifiers is claimed as a hot key, so its key down is taken before reaching
    // the application.
    ASSERT_EQ(RegisterEventHotKey(48, 0, {1, 1}, GetEventDispatcherTarget(), 0, &hotKey), noErr);
    for (std::uint16_t key : {53, 48, 0}) machine().keyDown(key, 0);
    runFor(0);
    // Of the three keys only 0 reaches the sink, because 53 was swallowed and 48 taken as a hot
    // key.
    EXPECT_EQ(reachedApp, std::vector<std::uint16_t>{0});
    UnregisterEventHotKey(hotKey);
    NSEvent::removeMonitor(swallow);
}

TEST_F(NSEventRouterTest, AModifierChangeCarriesTheCodeOfTheKeyThatChanged) {
    machine().setFrontmostProcess(self_);
    std::vector<std::uint16_t> codes;
    auto local = NSEvent::addLocalMonitorForEvents(NSEventMaskFromType(NSEventTypeFlagsChanged), [&](const NSEventRef& e) {
        codes.push_back(e->keyCode());
        return e;
    });
    machine().flagsChanged(NSEventModifierFlagOption);                                // Option down
    machine().flagsChanged(NSEventModifierFlagOption | NSEventModifierFlagCommand);  // Command down
    machine().flagsChanged(NSEventModifierFlagCommand);                               // Option up
    machine().flagsChanged(NSEventModifierFlagCommand | NSEventModifierFlagShift);   // Shift down
    machine().flagsChanged(NSEventModifierFlagCommand | NSEventModifierFlagShift | NSEventModifierFlagControl);
    machine().flagsChanged(0);  // several at once: the first of them
    runFor(0);
    // Each event carries the code of the modifier whose bit flipped. Option's press and release
    // both give 58, and the final release of three modifiers reports Command's 55.
    EXPECT_EQ(codes, (std::vector<std::uint16_t>{58, 55, 58, 56, 59, 55}));
    NSEvent::removeMonitor(local);
}

// A mouse-down brings its window's application forward as the receiver sees it happen: another
// application's click reaches the global monitors while the application in front is still the one
// the click met; a click into this application finds it in front already. A click a tap swallows
// brings nothing forward.
TEST_F(NSEventRouterTest, AMouseDownBringsItsApplicationForwardInTheOrderTheReceiverSeesIt) {
    // Each window is 400 × 300 at y 100, so a click at x 200 lands in other_'s window (x 100 to
    // 500) and one at x 800 in self_'s (x 700 to 1100).
    auto windowOf = [&](std::int32_t pid, double x) {
        sim::Window w;
        w.ownerPid = pid;
        w.frame = {x, 100, 400, 300};
        return machine().addWindow(w);
    };
    auto theirs = windowOf(other_, 100);
    windowOf(self_, 700);
    auto third = addApplication("com.apple.Notes");
    // A third application starts in front, so the first click must move frontmost away from an
    // application that owns neither window.
    machine().setFrontmostProcess(third);
    std::vector<std::optional<std::int32_t>> frontmostSeen;
    auto down = NSEventMaskFromType(NSEventTypeLeftMouseDown);
    // The global monitor and the sink both record which process was frontmost at the moment they
    // received the mouse down.
    auto global = NSEvent::addGlobalMonitorForEvents(down, [&](const NSEventRef&) { frontmostSeen.push_back(machine().frontmostProcess()); });
    NSEventRouter::shared().setApplicationSink([&](const NSEventRef& e) {
        if (e->type() == NSEventTypeLeftMouseDown) frontmostSeen.push_back(machine().frontmostProcess());
    });

    machine().click({200, 200});
    runFor(0);
    // The click into other_'s window brings other_ forward and puts its window first in the window
    // list.
    EXPECT_EQ(machine().frontmostProcess(), other_);
    EXPECT_EQ(machine().windows().front()->number, theirs);
    machine().click({800, 200});
    runFor(0);
    EXPECT_EQ(machine().frontmostProcess(), self_);
    // The global monitor saw the first click while the third application was still in front, and
    // the sink saw the second with this application already in front.
    EXPECT_EQ(frontmostSeen, (std::vector<std::optional<std::int32_t>>{third, self_}));

    sim::Permissions::shared().setGranted(sim::Permissions::Kind::accessibility, true);
    // With accessibility granted, this tap returns null for every left mouse down, taking the
    // click off the route before anything else sees it.
    auto swallow = CGEventTapCreate(kCGHIDEventTap, kCGHeadInsertEventTap, kCGEventTapOptionDefault, CGEventMaskBit(kCGEventLeftMouseDown),
                                    [](CGEventTapProxy, CGEventType, CGEventRef, void*) -> CGEventRef { return nullptr; }, nullptr);
    ASSERT_TRUE(swallow);
    RunLoop::main().addSource(CFMachPortCreateRunLoopSource(nullptr, swallow, 0), RunLoopDefaultMode);
    machine().click({200, 200});
    runFor(0);
    // The swallowed click into other_'s window leaves this application in front and reaches
    // neither the monitor nor the sink.
    EXPECT_EQ(machine().frontmostProcess(), self_);
    EXPECT_EQ(frontmostSeen.size(), 2u);
    CFMachPortInvalidate(swallow);
    NSEvent::removeMonitor(global);
}
