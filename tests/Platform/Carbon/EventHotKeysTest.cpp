/*
 * Drives a Carbon hot-key layer on a simulated machine and checks what it answers and delivers:
 * registration statuses against a shared table of combinations already taken, press and release
 * events passed to installed handlers, keystrokes swallowed before the frontmost application sees
 * them, handler order, delivery inside a modal run, and statuses for bad arguments. Handlers
 * append to the global heard list, and a global monitor appends the key codes that get through to
 * reached_. SetUp clears heard, makes the other application frontmost and installs the recording
 * handler first, so any handler a test installs later runs ahead of it.
 */
#include "Carbon/EventHotKeys.h"

#include "AppKit/NSEvent.h"
#include "Carbon/Events.h"
#include "Dispatch/Clock.h"
#include "Dispatch/RunLoop.h"
#include "Sim/HotKeyTable.h"
#include "Testing/MachineTest.h"

using namespace mac;

namespace {
constexpr std::uint16_t kTab = 48, kSpace = 49, kA = 0;
constexpr std::uint64_t kShift = NSEventModifierFlagShift, kControl = NSEventModifierFlagControl, kOption = NSEventModifierFlagOption,
                        kCommand = NSEventModifierFlagCommand;

// What the hot-key handlers heard, in order: "pressed 7", "released 7".
std::vector<std::string> heard;

// Reads the hot key's ID from the direct-object parameter and logs the event kind with its numeric
// id. An event without that parameter is answered eventNotHandledErr, so the next handler can
// still take it.
OSStatus recordingHandler(EventHandlerCallRef, EventRef event, void*) {
    EventHotKeyID id{};
    if (GetEventParameter(event, kEventParamDirectObject, typeEventHotKeyID, nullptr, sizeof id, nullptr, &id) != noErr) return eventNotHandledErr;
    heard.push_back(std::string(GetEventKind(event) == kEventHotKeyPressed ? "pressed " : "released ") + std::to_string(id.id));
    return noErr;
}

OSStatus decliningHandler(EventHandlerCallRef, EventRef, void*) {
    heard.push_back("declined");
    return eventNotHandledErr;
}

class EventHotKeysTest : public test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        heard.clear();
        self_ = addApplication("cn.mirelon.ZorvoTool", true);
        other_ = addApplication("com.apple.Safari");
        // Keys that no hot key takes go to the frontmost application, and that is where watchKeys'
        // global monitor sees them.
        machine().setFrontmostProcess(other_);
        EventTypeSpec types[] = {{kEventClassKeyboard, kEventHotKeyPressed}, {kEventClassKeyboard, kEventHotKeyReleased}};
        ASSERT_EQ(InstallEventHandler(GetEventDispatcherTarget(), recordingHandler, 2, types, nullptr, &handler_), noErr);
    }
    // Registers on the dispatcher target with a fixed signature and the given id. When the caller
    // passes no ref, the local kept receives it and the registration stays in place.
    OSStatus registerHotKey(std::uint16_t keyCode, std::uint32_t carbonModifiers, std::uint32_t id, EventHotKeyRef* ref = nullptr) {
        EventHotKeyRef kept;
        return RegisterEventHotKey(keyCode, carbonModifiers, {FourCharCodeOf("TEST"), id}, GetEventDispatcherTarget(), 0, ref ? ref : &kept);
    }
    // The key-downs and key-ups that get past the hot keys to the frontmost application go to reached_.
    void watchKeys() {
        NSEvent::addGlobalMonitorForEvents(NSEventMaskFromType(NSEventTypeKeyDown) | NSEventMaskFromType(NSEventTypeKeyUp),
                                           [this](const NSEventRef& e) { reached_.push_back(e->keyCode()); });
    }
    std::int32_t self_ = 0, other_ = 0;
    EventHandlerRef handler_;
    std::vector<std::uint16_t> reached_;
};
}  // namespace

TEST_F(EventHotKeysTest, RegistrationAnswersAsMacOSDoes) {
    // An entry holds a key code, modifiers as NSEvent flags, an owner and whether it is enabled.
    // The registrations below pass Carbon modifier bits, so the lookup has to match across both
    // encodings.
    sim::HotKeyTable::shared().addTaken({kSpace, kCommand, "system", true});
    sim::HotKeyTable::shared().addTaken({kSpace, kControl, "system", false});
    sim::HotKeyTable::shared().addTaken({kA, kCommand | kShift, "com.example.Clipboard", true});
    struct Case {
        const char* os;
        std::uint16_t keyCode;
        std::uint32_t modifiers;
        OSStatus expected;
    };
    const std::vector<Case> cases = {
        {"15.1", kSpace, cmdKey, eventHotKeyExistsErr},                 // the system's Spotlight shortcut
        {"15.1", kSpace, controlKey, noErr},                             // a disabled symbolic hot key holds nothing
        {"15.1", kA, cmdKey | shiftKey, eventHotKeyExistsErr},           // another application's
        {"15.1", kA, cmdKey | shiftKey | alphaLock, eventHotKeyExistsErr},  // Caps Lock is not matched on
        {"15.0", kTab, optionKey, eventInternalErr},
        {"15.1", kTab, optionKey | shiftKey, eventInternalErr},
        {"15.2.1", kTab, optionKey, eventInternalErr},
        {"15.1", kSpace, optionKey, noErr},                              // Option-Space types nothing special
        {"15.1", kTab, optionKey | cmdKey, noErr},
        {"15.1", kTab, optionKey | controlKey, noErr},
        {"15.3", kTab, optionKey, noErr},
        {"14.7", kTab, optionKey | shiftKey, noErr},
        {"26.0", kTab, optionKey, noErr},
    };
    // Each case sets the OS version before registering, and the version decides Option-Tab. It is
    // refused with eventInternalErr on 15.0, 15.1 and 15.2.1 and accepted on 14.7, 15.3 and 26.0,
    // while Option with Command or Control is accepted either way.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.os) + " key " + std::to_string(c.keyCode) + " modifiers " + std::to_string(c.modifiers));
        int major = 0, minor = 0, patch = 0;
        // sscanf fills only the fields it finds, so "15.1" leaves patch at its initial 0 and gives
        // {15, 1, 0}.
        std::sscanf(c.os, "%d.%d.%d", &major, &minor, &patch);
        machine().setOSVersion({major, minor, patch});
        EventHotKeyRef ref;
        EXPECT_EQ(registerHotKey(c.keyCode, c.modifiers, 1, &ref), c.expected);
        // A refused registration must leave the ref null and an accepted one must set it. Only a
        // set ref is unregistered, so each accepted case is undone before the next one runs.
        EXPECT_EQ(ref != nullptr, c.expected == noErr);
        if (ref) {
            EXPECT_EQ(UnregisterEventHotKey(ref), noErr);
        }
    }
    EXPECT_TRUE(sim::HotKeyTable::shared().registrations(self_).empty());
}

TEST_F(EventHotKeysTest, APressRunsTheHandlerOnceAndIsConsumedWithItsRelease) {
    watchKeys();
    EventHotKeyRef ref;
    ASSERT_EQ(registerHotKey(kTab, controlKey, 7, &ref), noErr);
    // Trace: the Control-Tab down fires pressed 7, and the repeat is swallowed without a second
    // press. The plain Tab down and the Control-Shift-Tab down (the extra Shift means no match)
    // both pass to the frontmost application, as does the final Tab up, so reached_ holds three
    // Tabs.
    machine().keyDown(kTab, kControl);
    machine().keyDown(kTab, kControl, true);  // auto-repeat: consumed, not sent
    machine().flagsChanged(0);
    machine().keyUp(kTab, 0);  // released after Control: still the hot key's
    machine().keyDown(kTab, 0);
    machine().keyDown(kTab, kControl | kShift);
    machine().keyUp(kTab, 0);
    runFor(0);
    EXPECT_EQ(heard, (std::vector<std::string>{"pressed 7", "released 7"}));
    EXPECT_EQ(reached_, (std::vector<std::uint16_t>{kTab, kTab, kTab}));

    EXPECT_EQ(UnregisterEventHotKey(ref), noErr);
    // A second unregister of the same ref is refused. After that, Control-Tab reaches the
    // application as an ordinary key, so reached_ grows to four and heard stays at two.
    EXPECT_EQ(UnregisterEventHotKey(ref), eventHotKeyInvalidErr);
    machine().keyDown(kTab, kControl);
    runFor(0);
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_EQ(reached_.size(), 4u);
}

TEST_F(EventHotKeysTest, ACombinationHeldByAnotherProgramNeverReachesThisProcess) {
    watchKeys();
    sim::HotKeyTable::shared().addTaken({kSpace, kCommand, "system", true});
    sim::HotKeyTable::shared().addRegistration(other_, kA, kControl);
    // Neither the system's enabled Command-Space nor the Control-A another process registered
    // reaches this process's handlers or the frontmost application. Only the plain A gets through.
    machine().keyDown(kSpace, kCommand);
    machine().keyUp(kSpace, kCommand);
    machine().keyDown(kA, kControl);
    machine().keyDown(kA, 0);
    runFor(0);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(reached_, std::vector<std::uint16_t>{kA});
}

TEST_F(EventHotKeysTest, EveryRegistrationOfTheSameCombinationHearsIt) {
    ASSERT_EQ(registerHotKey(kTab, cmdKey, 1), noErr);
    ASSERT_EQ(registerHotKey(kTab, cmdKey, 2), noErr);
    machine().keyDown(kTab, kCommand);
    runFor(0);
    EXPECT_EQ(heard, (std::vector<std::string>{"pressed 1", "pressed 2"}));
}

TEST_F(EventHotKeysTest, HandlersRunNewestFirstUntilOneTakesTheEvent) {
    EventTypeSpec pressed{kEventClassKeyboard, kEventHotKeyPressed};
    EventHandlerRef declining;
    // Installed after SetUp's recording handler, this handler runs first. Because it declines, the
    // press is passed on and is then recorded as pressed 3.
    ASSERT_EQ(InstallEventHandler(GetEventDispatcherTarget(), decliningHandler, 1, &pressed, nullptr, &declining), noErr);
    ASSERT_EQ(registerHotKey(kTab, cmdKey, 3), noErr);
    machine().keyDown(kTab, kCommand);
    runFor(0);
    EXPECT_EQ(heard, (std::vector<std::string>{"declined", "pressed 3"}));

    EXPECT_EQ(RemoveEventHandler(handler_), noErr);
    // Removing the same handler twice answers paramErr. After the removal only the declining
    // handler sees the press, and since it declines, nothing records the press itself.
    EXPECT_EQ(RemoveEventHandler(handler_), paramErr);
    machine().keyDown(kTab, kCommand);
    runFor(0);
    EXPECT_EQ(heard, (std::vector<std::string>{"declined", "pressed 3", "declined"}));
}

TEST_F(EventHotKeysTest, HandlersRunDuringAModalRun) {
    ASSERT_EQ(registerHotKey(kTab, cmdKey, 4), noErr);
    std::vector<std::string> duringModal;
    // The block presses Command-Tab and then runs the loop in the modal panel mode. duringModal is
    // copied as soon as that inner run returns, so its content shows the handler ran while only
    // the modal mode was running.
    RunLoop::main().perform([&] {
        machine().keyDown(kTab, kCommand);
        RunLoop::main().runMode(ModalPanelRunLoopMode, Clock::monotonic() + 1);
        duringModal = heard;
    });
    runFor(2);
    EXPECT_EQ(duringModal, std::vector<std::string>{"pressed 4"});
}

TEST_F(EventHotKeysTest, ParametersAndBadArgumentsGetCarbonsStatuses) {
    OpaqueEventRef event{kEventClassKeyboard, kEventHotKeyPressed, EventHotKeyID{FourCharCodeOf("KZHK"), 9}};
    EventHotKeyID id{};
    EventParamType actualType = 0;
    ByteCount actualSize = 0;
    EXPECT_EQ(GetEventParameter(&event, kEventParamDirectObject, typeEventHotKeyID, &actualType, sizeof id, &actualSize, &id), noErr);
    EXPECT_EQ(id.signature, 0x4B5A484Bu);
    EXPECT_EQ(id.id, 9u);
    EXPECT_EQ(actualType, typeEventHotKeyID);
    EXPECT_EQ(actualSize, sizeof id);
    // Each wrong request has its own status. An unknown parameter name gives
    // eventParameterNotFoundErr, a type the ID cannot be turned into gives errAECoercionFail, and
    // a 4-byte buffer gives paramErr.
    EXPECT_EQ(GetEventParameter(&event, FourCharCodeOf("kcod"), typeEventHotKeyID, nullptr, sizeof id, nullptr, &id), eventParameterNotFoundErr);
    EXPECT_EQ(GetEventParameter(&event, kEventParamDirectObject, FourCharCodeOf("TEXT"), nullptr, sizeof id, nullptr, &id), errAECoercionFail);
    EXPECT_EQ(GetEventParameter(&event, kEventParamDirectObject, typeEventHotKeyID, nullptr, 4, nullptr, &id), paramErr);
    OpaqueEventRef plain{kEventClassKeyboard, kEventHotKeyPressed, std::nullopt};
    EXPECT_EQ(GetEventParameter(&plain, kEventParamDirectObject, typeEventHotKeyID, nullptr, sizeof id, nullptr, &id), eventParameterNotFoundErr);
    EXPECT_EQ(GetEventClass(nullptr), 0u);

    EventHandlerRef ref;
    EventTypeSpec pressed{kEventClassKeyboard, kEventHotKeyPressed};
    // A null target and a zero count of event types are refused with paramErr, as is registering a
    // hot key with no target. Unregistering null answers eventHotKeyInvalidErr.
    EXPECT_EQ(InstallEventHandler(nullptr, recordingHandler, 1, &pressed, nullptr, &ref), paramErr);
    EXPECT_EQ(InstallEventHandler(GetEventDispatcherTarget(), recordingHandler, 0, &pressed, nullptr, &ref), paramErr);
    EventHotKeyRef hotKey;
    EXPECT_EQ(RegisterEventHotKey(kTab, cmdKey, {1, 1}, nullptr, 0, &hotKey), paramErr);
    EXPECT_EQ(UnregisterEventHotKey(nullptr), eventHotKeyInvalidErr);

    sim::HotKeyTable::shared().setHandlerInstallFailure(eventInternalErr);
    EXPECT_EQ(InstallEventHandler(GetEventDispatcherTarget(), recordingHandler, 1, &pressed, nullptr, &ref), eventInternalErr);
}
