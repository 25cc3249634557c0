/*
 * Tests event taps on a simulated machine. Creating a tap needs accessibility trust and a
 * non-empty mask. Taps run in an order set by location, placement and options; they may pass,
 * swallow or change an event, come after Carbon hot keys, and are disabled when they cannot answer
 * in time. Each tap logs through tapCallback into log_, and a global monitor adds a line for every
 * key-down that reaches the frontmost application, so log_ reads as the route a key took.
 */
#include "CoreGraphics/CGEventTap.h"

#include "AppKit/NSEvent.h"
#include "Carbon/EventHotKeys.h"
#include "Carbon/Events.h"
#include "Sim/EventTapTable.h"
#include "Sim/KeyboardFlags.h"
#include "Sim/Permissions.h"
#include "Testing/MachineTest.h"

using namespace mac;

namespace {
constexpr std::uint16_t kTabKey = 48;

// What one tap does with what it sees: its name goes into the log with the type, key code and flags.
struct TapBehaviour {
    std::string name;
    std::vector<std::string>* log;
    // Decides the callback's return value: the event as it came, null to drop it, or the event
    // with its key code rewritten to 36.
    enum class Answer { pass, swallow, changeKeyTo36 } answer = Answer::pass;
};

CGEventRef tapCallback(CGEventTapProxy, CGEventType type, CGEventRef event, void* userInfo) {
    auto* behaviour = static_cast<TapBehaviour*>(userInfo);
    char line[96];
    std::snprintf(line, sizeof line, "%s type %u key %lld flags 0x%llx", behaviour->name.c_str(), static_cast<unsigned>(type),
                  static_cast<long long>(CGEventGetIntegerValueField(event, kCGKeyboardEventKeycode)),
                  static_cast<unsigned long long>(CGEventGetFlags(event)));
    behaviour->log->push_back(line);
    switch (behaviour->answer) {
        case TapBehaviour::Answer::pass: return event;
        case TapBehaviour::Answer::swallow: return nullptr;
        case TapBehaviour::Answer::changeKeyTo36: event->keyCode = 36; return event;
    }
    return event;
}

class CGEventTapTest : public test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        addApplication("cn.mirelon.ZorvoTool", true);
        // Accessibility is granted for every test. The first test takes it away to show that
        // creation then fails.
        machine().setFrontmostProcess(addApplication("com.apple.Safari"));
        sim::Permissions::shared().setGranted(sim::Permissions::Kind::accessibility, true);
        NSEvent::addGlobalMonitorForEvents(NSEventMaskFromType(NSEventTypeKeyDown), [this](const NSEventRef& e) {
            log_.push_back("application key " + std::to_string(e->keyCode()));
        });
    }
    // A tap on the main run loop, as a program installs one.
    CFMachPortRef install(TapBehaviour& behaviour, CGEventTapPlacement place = kCGHeadInsertEventTap,
                          CGEventTapOptions options = kCGEventTapOptionDefault, CGEventTapLocation location = kCGHIDEventTap) {
        // install sets the log pointer itself, so behaviours may be declared with a null log. A
        // tap that fails to create is returned null and gets no run loop source.
        behaviour.log = &log_;
        auto tap = CGEventTapCreate(location, place, options, CGEventMaskBit(kCGEventKeyDown), tapCallback, &behaviour);
        if (tap) RunLoop::main().addSource(CFMachPortCreateRunLoopSource(nullptr, tap, 0), RunLoopDefaultMode);
        return tap;
    }
    std::vector<std::string> log_;
};
}  // namespace

TEST_F(CGEventTapTest, ATapNeedsAccessibilityTrust) {
    TapBehaviour behaviour{"tap", &log_};
    sim::Permissions::shared().setGranted(sim::Permissions::Kind::accessibility, false);
    EXPECT_FALSE(CGEventTapCreate(kCGHIDEventTap, kCGHeadInsertEventTap, kCGEventTapOptionDefault, CGEventMaskBit(kCGEventKeyDown),
                                  tapCallback, &behaviour));
    sim::Permissions::shared().setGranted(sim::Permissions::Kind::accessibility, true);
    // Even with trust, a zero event mask makes creation fail.
    EXPECT_FALSE(CGEventTapCreate(kCGHIDEventTap, kCGHeadInsertEventTap, kCGEventTapOptionDefault, 0, tapCallback, &behaviour));
    auto tap = CGEventTapCreate(kCGHIDEventTap, kCGHeadInsertEventTap, kCGEventTapOptionDefault, CGEventMaskBit(kCGEventKeyDown),
                                tapCallback, &behaviour);
    ASSERT_TRUE(tap);
    EXPECT_TRUE(CGEventTapIsEnabled(tap));
    EXPECT_EQ(sim::EventTapTable::shared().taps().size(), 1u);
    tap.reset();
    EXPECT_TRUE(sim::EventTapTable::shared().taps().empty()) << "the tap ends with its port";
}

TEST_F(CGEventTapTest, TapsSeeTheKeyboardsFlagsInTheSystemsOrderAndMaySwallowOrChange) {
    // Installed in the order tail, session, head, listener, but run as head, tail, listener,
    // session, and only then the application. The listener answers swallow, yet as listen-only its
    // answer is ignored and the key goes on. All taps see the same flags for a given press.
    TapBehaviour tail{"tail", nullptr}, head{"head", nullptr}, session{"session", nullptr}, listener{"listener", nullptr, TapBehaviour::Answer::swallow};
    auto t1 = install(tail, kCGTailAppendEventTap);
    auto t2 = install(session, kCGHeadInsertEventTap, kCGEventTapOptionDefault, kCGSessionEventTap);
    auto t3 = install(head);
    auto t4 = install(listener, kCGTailAppendEventTap, kCGEventTapOptionListenOnly);
    machine().keyDown(kTabKey, NSEventModifierFlagOption);
    machine().keyDown(kTabKey, NSEventModifierFlagOption | NSEventModifierFlagShift | sim::kDeviceRightShift);
    runFor(0);
    EXPECT_EQ(log_, (std::vector<std::string>{
                        "head type 10 key 48 flags 0x80120", "tail type 10 key 48 flags 0x80120", "listener type 10 key 48 flags 0x80120",
                        "session type 10 key 48 flags 0x80120", "application key 48",
                        "head type 10 key 48 flags 0xa0124", "tail type 10 key 48 flags 0xa0124", "listener type 10 key 48 flags 0xa0124",
                        "session type 10 key 48 flags 0xa0124", "application key 48"}));

    log_.clear();
    // A change made by one tap is what the later taps see: head turns 48 into 36, and each tap
    // after it logs 36. The session tap drops the event, so the application never gets it, but the
    // listen-only tap before it still logs it.
    head.answer = TapBehaviour::Answer::changeKeyTo36;
    session.answer = TapBehaviour::Answer::swallow;
    machine().keyDown(kTabKey, 0);
    runFor(0);
    EXPECT_EQ(log_, (std::vector<std::string>{"head type 10 key 48 flags 0x100", "tail type 10 key 36 flags 0x100",
                                              "listener type 10 key 36 flags 0x100", "session type 10 key 36 flags 0x100"}));

    log_.clear();
    session.answer = TapBehaviour::Answer::pass;
    // A disabled tap and an invalidated port both drop out of the route. The key-up is in neither
    // the taps' masks nor the monitor's, so one key-down gives three lines.
    CGEventTapEnable(t3, false);
    CFMachPortInvalidate(t1);
    machine().keyDown(kTabKey, 0);
    machine().keyUp(kTabKey, 0);  // not in the taps' masks
    runFor(0);
    EXPECT_EQ(log_, (std::vector<std::string>{"listener type 10 key 48 flags 0x100", "session type 10 key 48 flags 0x100", "application key 48"}));
}

TEST_F(CGEventTapTest, HotKeysComeBeforeTaps) {
    TapBehaviour tap{"tap", nullptr};
    auto port = install(tap);
    EventHotKeyRef hotKey;
    ASSERT_EQ(RegisterEventHotKey(kTabKey, cmdKey, {1, 1}, GetEventDispatcherTarget(), 0, &hotKey), noErr);
    machine().keyDown(kTabKey, NSEventModifierFlagCommand);
    runFor(0);
    // Command-Tab is taken as a hot key before any tap could see it, so nothing is logged, not
    // even by the application monitor.
    EXPECT_TRUE(log_.empty());
}

TEST_F(CGEventTapTest, ATapThatCannotAnswerIsDisabledByTimeoutAndToldSo) {
    TapBehaviour unscheduled{"unscheduled", &log_}, slow{"slow", nullptr};
    // A source that is on no run loop: the callback can never run for the event.
    auto lost = CGEventTapCreate(kCGHIDEventTap, kCGHeadInsertEventTap, kCGEventTapOptionDefault, CGEventMaskBit(kCGEventKeyDown), tapCallback,
                                 &unscheduled);
    auto lostSource = CFMachPortCreateRunLoopSource(nullptr, lost, 0);
    auto port = install(slow, kCGTailAppendEventTap);
    // lost is head-inserted but its source is on no run loop, so it cannot answer, and slow is set
    // to time out on the next event. Both end up disabled and the key still reaches the
    // application. slow's callback then gets a notice instead of a key event, with key 0 and flags
    // 0.
    sim::EventTapTable::shared().timeOutNextEvents(1);
    machine().keyDown(kTabKey, 0);
    runFor(0);
    // The first tap could not answer, the second timed out on the machine's say: the key passed.
    EXPECT_EQ(log_, (std::vector<std::string>{"application key 48", "slow type 4294967294 key 0 flags 0x0"}));
    EXPECT_FALSE(CGEventTapIsEnabled(lost));
    EXPECT_FALSE(CGEventTapIsEnabled(port));

    log_.clear();
    // Once lost's source is scheduled, its own disable notice arrives, but the key-down it missed
    // does not.
    RunLoop::main().addSource(lostSource, RunLoopDefaultMode);
    runFor(0);
    EXPECT_EQ(log_, std::vector<std::string>{"unscheduled type 4294967294 key 0 flags 0x0"});

    log_.clear();
    // Re-enabling brings slow back into the route. lost stays disabled and logs nothing.
    CGEventTapEnable(port, true);
    machine().keyDown(kTabKey, 0);
    runFor(0);
    EXPECT_EQ(log_, (std::vector<std::string>{"slow type 10 key 48 flags 0x100", "application key 48"}));
}

TEST_F(CGEventTapTest, EventsMadeAndPostedTravelTheWholeRoute) {
    std::vector<std::pair<NSEventType, CGPoint>> clicks;
    NSEvent::addGlobalMonitorForEvents(NSEventMaskFromType(NSEventTypeLeftMouseUp),
                                       [&](const NSEventRef& e) { clicks.push_back({e->type(), e->input().location}); });
    machine().flagsChanged(NSEventModifierFlagCommand);
    auto up = CGEventCreateMouseEvent(nullptr, kCGEventLeftMouseUp, {120, 80}, kCGMouseButtonLeft);
    ASSERT_TRUE(up);
    EXPECT_EQ(CGEventGetType(up), kCGEventLeftMouseUp);
    EXPECT_EQ(CGEventGetIntegerValueField(up, kCGMouseEventButtonNumber), 0);
    EXPECT_EQ(CGEventGetIntegerValueField(up, kCGMouseEventClickState), 1);
    EXPECT_EQ(CGEventGetIntegerValueField(up, kCGKeyboardEventKeycode), 0);
    // A created event takes the current modifier flags, here the Command set by flagsChanged, once
    // the low 16 bits are masked off.
    EXPECT_EQ(CGEventGetFlags(up) & 0xffff0000, NSEventModifierFlagCommand);
    // A key-down type gives no mouse event.
    EXPECT_FALSE(CGEventCreateMouseEvent(nullptr, kCGEventKeyDown, {0, 0}, kCGMouseButtonLeft));
    // Posting at the HID location sends the click along the whole route to the frontmost
    // application, where the monitor records its location.
    CGEventPost(kCGHIDEventTap, up);
    CGEventPost(kCGHIDEventTap, CGEventCreate(nullptr));  // a null event is no input
    CGEventPost(kCGHIDEventTap, nullptr);
    runFor(0);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].second, (CGPoint{120, 80}));
    EXPECT_EQ(CGEventGetType(nullptr), kCGEventNull);
    // Even an event created from nothing carries the current Command flag.
    EXPECT_EQ(CGEventGetFlags(CGEventCreate(nullptr)) & 0xffff0000, NSEventModifierFlagCommand);
}
