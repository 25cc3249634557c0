/*
 * Drives KZShortcutManager's shared instance on a simulated machine. Shortcuts normally become
 * Carbon hot keys that consume their presses and queue their actions on the main queue. On 15.0 to
 * 15.2, the fallback window, Option shortcuts Carbon does not take are served instead by an event
 * tap that needs Accessibility trust and is kept up by a timer-driven monitor. ran_ records the
 * actions run and reached_ the key-downs that passed through to the frontmost other application,
 * so each test can tell a served press from one let through. onOS rebuilds the manager for a
 * release, and tap presses also mute the alert volume until the next system beep or quit.
 */
#include "KZShortcutManager.h"

#include "AppKit/NSAlert.h"
#include "AppKit/NSApplication.h"
#include "AudioToolbox/AudioServices.h"
#include "AppKit/NSEvent.h"
#include "AppKit/NSWorkspace.h"
#include "Carbon/Events.h"
#include "ObjC/SharedInstance.h"
#include "Sim/HotKeyTable.h"
#include "Sim/EventTapTable.h"
#include "Sim/Permissions.h"
#include "Sim/SoundSettings.h"
#include "Testing/MachineTest.h"
#include "Testing/MouseUpRecorder.h"

using kz::KZHotKey;
using kz::KZShortcut;
using kz::KZShortcutManager;
using kz::KZShortcutStyle;
using namespace mac;

namespace {
constexpr std::uint16_t kTabKey = 48, kSpaceKey = 49;
// AppKit's modifier flag constants; the tap compares only these four.
constexpr std::uint64_t kShiftFlag = NSEventModifierFlagShift, kControlFlag = NSEventModifierFlagControl, kOptionFlag = NSEventModifierFlagOption,
                        kCommandFlag = NSEventModifierFlagCommand;

class KZShortcutManagerTest : public mac::test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        // System beeps stay inside this process: another test's beep must not restore a volume here.
        machine().setEnvironmentValue("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
        // self_ identifies this tool's process, whose Carbon registrations the hot-key table
        // counts.
        self_ = addApplication("cn.mirelon.ZorvoTool", true);
        safari_ = addApplication("com.apple.Safari");
        // Another application is in front, so a global monitor sees every key-down the manager
        // lets through.
        machine().setFrontmostProcess(safari_);
        NSEvent::addGlobalMonitorForEvents(NSEventMaskFromType(NSEventTypeKeyDown), [this](const NSEventRef& e) {
            // Records the key code, with " shift" appended when Shift is held, so reached_ shows
            // which presses passed.
            reached_.push_back(std::to_string(e->keyCode()) + (e->modifierFlags() & kShiftFlag ? " shift" : ""));
        });
        // Tests start on 15.3, outside the fallback window, where Carbon serves every shortcut.
        onOS(15, 3);
    }
    // The machine runs that release; the manager is made afresh for it.
    void onOS(int major, int minor) {
        machine().setOSVersion({major, minor, 0});
        // Dropping the shared instances makes the next manager() call build a manager that reads
        // the new release.
        SharedInstances::clear();
    }
    void trust(bool trusted) { sim::Permissions::shared().setGranted(sim::Permissions::Kind::accessibility, trusted); }
    std::shared_ptr<KZShortcutManager> manager() { return KZShortcutManager::shared(); }
    // An action that counts its runs, and checks it runs on the main thread.
    std::function<void()> counting(const std::string& name) {
        return [this, name] {
            EXPECT_TRUE(RunLoop::isMainThread());
            ran_.push_back(name);
        };
    }
    void press(std::uint16_t keyCode, std::uint64_t flags) {
        machine().keyDown(keyCode, flags);
        machine().keyUp(keyCode, flags);
        // Running the loop for no time drains the main-queue work, so an action has run before the
        // test checks ran_.
        runFor(0);
    }
    // Asked for Accessibility, the user cancels and goes back to Safari (the alert brought the tool
    // forward): false, and the shortcut waits for the trust.
    bool registerUntrusted(std::uint16_t keyCode, std::uint64_t flags, const std::string& name) {
        // Answer 1 is Cancel on the Accessibility alert.
        machine().pushModalAnswer(1);
        bool registered = manager()->registerShortcut(KZShortcut::make(keyCode, flags), counting(name));
        // The alert brought the tool forward; putting the other application back in front keeps
        // reached_ recording.
        machine().setFrontmostProcess(safari_);
        return registered;
    }
    // Process identifiers, set in SetUp.
    std::int32_t self_ = 0, safari_ = 0;
    std::vector<std::string> ran_;
    std::vector<std::string> reached_;
};
}  // namespace

TEST_F(KZShortcutManagerTest, AHotKeyPressedRunsItsActionOnceOnTheMainQueue) {
    auto controlTab = KZShortcut::make(kTabKey, kControlFlag);
    ASSERT_TRUE(manager()->registerShortcut(controlTab, counting("switch")));
    EXPECT_TRUE(manager()->isRegisterd(KZShortcut::make(kTabKey, kControlFlag)));
    // The first record gets Carbon ID 1, and one hot key is registered for this process.
    EXPECT_EQ(manager()->hotKeys().at(controlTab)->carbonID(), 1u);
    EXPECT_EQ(sim::HotKeyTable::shared().registrations(self_).size(), 1u);

    machine().keyDown(kTabKey, kControlFlag);
    // The second key-down, marked true, does not run the action a second time.
    machine().keyDown(kTabKey, kControlFlag, true);
    machine().keyUp(kTabKey, kControlFlag);
    runFor(0);
    EXPECT_EQ(ran_, std::vector<std::string>{"switch"});
    EXPECT_TRUE(reached_.empty()) << "the hot key consumes its presses";

    // The handler only queues: the action runs once the handler has returned.
    OpaqueEventRef event{kEventClassKeyboard, kEventHotKeyPressed, EventHotKeyID{KZShortcutManager::hotKeySignature(), 1}};
    // Called directly with the manager as user data, the handler accepts the event but only queues
    // the action, so ran_ still has one entry until the loop runs.
    EXPECT_EQ(KZShortcutManager::hotKeyEventHandler(nullptr, &event, manager().get()), noErr);
    EXPECT_EQ(ran_.size(), 1u);
    runFor(0);
    EXPECT_EQ(ran_.size(), 2u);
    // Foreign events are not the manager's.
    EXPECT_EQ(KZShortcutManager::hotKeyEventHandler(nullptr, &event, nullptr), eventNotHandledErr);
    // A null event is not handled either.
    EXPECT_EQ(KZShortcutManager::hotKeyEventHandler(nullptr, nullptr, manager().get()), eventNotHandledErr);
    // A foreign signature, an ID with no record and an event without an ID are each ignored by
    // handleHotKeyEvent.
    OpaqueEventRef otherSignature{kEventClassKeyboard, kEventHotKeyPressed, EventHotKeyID{0x41424344, 1}};
    OpaqueEventRef otherId{kEventClassKeyboard, kEventHotKeyPressed, EventHotKeyID{KZShortcutManager::hotKeySignature(), 2}};
    OpaqueEventRef noId{kEventClassKeyboard, kEventHotKeyPressed, std::nullopt};
    for (auto* e : {&otherSignature, &otherId, &noId}) manager()->handleHotKeyEvent(e);
    runFor(0);
    EXPECT_EQ(ran_.size(), 2u);
}

TEST_F(KZShortcutManagerTest, RegisteringAnEqualShortcutReplacesTheRecordAndItsRegistration) {
    ASSERT_TRUE(manager()->registerShortcut(KZShortcut::make(kSpaceKey, kCommandFlag | kShiftFlag), counting("old")));
    // Shortcuts compare by key code and flags, so the second call replaces the first record
    // instead of adding one.
    ASSERT_TRUE(manager()->registerShortcut(KZShortcut::make(kSpaceKey, kCommandFlag | kShiftFlag), counting("new")));
    EXPECT_EQ(manager()->hotKeys().size(), 1u);
    EXPECT_EQ(sim::HotKeyTable::shared().registrations(self_).size(), 1u) << "the old record ended its own";
    EXPECT_TRUE(manager()->isRegisterd(KZShortcut::make(kSpaceKey, kCommandFlag | kShiftFlag)));
    press(kSpaceKey, kCommandFlag | kShiftFlag);
    EXPECT_EQ(ran_, std::vector<std::string>{"new"});
}

TEST_F(KZShortcutManagerTest, PausedShortcutsDoNothingUntilContinued) {
    auto a = KZShortcut::make(kTabKey, kControlFlag), b = KZShortcut::make(kSpaceKey, kControlFlag);
    manager()->registerShortcut(a, counting("a"));
    manager()->registerShortcut(b, counting("b"));
    manager()->pauseMonitor(a);
    // A second, equal shortcut adds no second entry, because pauses are kept by key and flags.
    manager()->pauseMonitor(KZShortcut::make(kTabKey, kControlFlag));
    EXPECT_EQ(manager()->ignoreHotKeys().size(), 1u);
    // Pausing keeps the Carbon registration, so Control-Tab is consumed yet runs nothing.
    press(kTabKey, kControlFlag);
    press(kSpaceKey, kControlFlag);
    EXPECT_EQ(ran_, std::vector<std::string>{"b"});
    EXPECT_TRUE(reached_.empty()) << "a paused hot key still holds its combination";

    manager()->continueMonitor(KZShortcut::make(kTabKey, kControlFlag));
    press(kTabKey, kControlFlag);
    EXPECT_EQ(ran_, (std::vector<std::string>{"b", "a"}));

    // The list overloads pause and continue each member in turn.
    manager()->pauseMonitor(std::vector{a, b});
    press(kTabKey, kControlFlag);
    press(kSpaceKey, kControlFlag);
    // With both paused, neither press adds to ran_.
    EXPECT_EQ(ran_.size(), 2u);
    manager()->continueMonitor(std::vector{b});
    press(kSpaceKey, kControlFlag);
    EXPECT_EQ(ran_.back(), "b");
    manager()->continueMonitorAllShortcuts();
    EXPECT_TRUE(manager()->ignoreHotKeys().empty());

    // Unregistering a shortcut never registered only forgets it among the paused ones.
    auto never = KZShortcut::make(0, kCommandFlag);
    manager()->pauseMonitor(never);
    manager()->unregister(KZShortcut::make(0, kCommandFlag));
    EXPECT_TRUE(manager()->ignoreHotKeys().empty());
    // The never-registered shortcut leaves a and b registered.
    EXPECT_EQ(manager()->hotKeys().size(), 2u);

    manager()->unregister(a);
    EXPECT_FALSE(manager()->isRegisterd(a));
    // With every registration ended, Control-Tab reaches the other application.
    manager()->unregisterAllShortcuts();
    EXPECT_TRUE(manager()->hotKeys().empty());
    EXPECT_TRUE(sim::HotKeyTable::shared().registrations(self_).empty());
    press(kTabKey, kControlFlag);
    EXPECT_EQ(reached_, std::vector<std::string>{"48"});
}

TEST_F(KZShortcutManagerTest, ACombinationAlreadyTakenIsRefusedAndNothingIsStored) {
    // One combination is owned by the system and one by another application.
    sim::HotKeyTable::shared().addTaken({kSpaceKey, kCommandFlag, "system", true});
    sim::HotKeyTable::shared().addTaken({kTabKey, kOptionFlag, "com.example.other", true});
    // Outside the fallback window the tap serves nothing, trusted or not: a refused Option shortcut
    // is refused like any other.
    trust(true);
    struct Case {
        int major, minor;
        std::uint16_t keyCode;
        std::uint64_t flags;
    };
    // Option-Tab is tried only outside the window, where Carbon serves Option and a taken
    // combination is refused like any other.
    const std::vector<Case> cases = {
        {15, 3, kSpaceKey, kCommandFlag}, {15, 1, kSpaceKey, kCommandFlag}, {15, 3, kTabKey, kOptionFlag}, {14, 8, kTabKey, kOptionFlag}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor) + " key " + std::to_string(c.keyCode));
        onOS(c.major, c.minor);
        EXPECT_FALSE(manager()->registerShortcut(KZShortcut::make(c.keyCode, c.flags), counting("taken")));
        EXPECT_TRUE(manager()->hotKeys().empty());
        EXPECT_TRUE(manager()->waitingHotKeys().empty());
        // No tap is installed for a refused shortcut.
        EXPECT_FALSE(manager()->tap());
    }
    // A refusal shows no alert.
    EXPECT_TRUE(machine().shownAlerts().empty());
    EXPECT_EQ(KZHotKey::hotKeyCounter(), 1u) << "the refused record used its identifier";
}

TEST_F(KZShortcutManagerTest, TheFallbackWindowRunsFrom15_0UpTo15_3) {
    struct Case {
        int major, minor;
        bool inWindow;
    };
    // 14.8 and 26.0 lie outside the window, as does 15.3 itself.
    for (const auto& c : std::vector<Case>{{14, 8, false}, {15, 0, true}, {15, 2, true}, {15, 3, false}, {26, 0, false}}) {
        SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
        onOS(c.major, c.minor);
        EXPECT_EQ(KZShortcutManager::inFallbackWindow(), c.inWindow);
        EXPECT_EQ(manager()->timer() != nullptr, c.inWindow) << "the tap's monitor runs in the window only";
    }
}

TEST_F(KZShortcutManagerTest, InTheFallbackWindowTheTapServesOptionShortcutsWithTrust) {
    onOS(15, 1);
    trust(true);
    // With trust, the shortcut registers and the tap is installed at once, without waiting for a
    // monitor tick.
    ASSERT_TRUE(manager()->registerShortcut(KZShortcut::make(kTabKey, kOptionFlag), counting("option-tab")));
    EXPECT_TRUE(manager()->tap());
    EXPECT_TRUE(manager()->runloopSource());
    EXPECT_FALSE(manager()->hotKeys().begin()->second->hotKeyRef()) << "served by the tap, not by Carbon";
    EXPECT_TRUE(sim::HotKeyTable::shared().registrations(self_).empty());

    press(kTabKey, kOptionFlag);
    press(kTabKey, kOptionFlag | kShiftFlag);   // exact match only: passes on
    press(kTabKey, kOptionFlag | kControlFlag);
    press(kTabKey, kControlFlag);           // no Option: never looked at
    EXPECT_EQ(ran_, std::vector<std::string>{"option-tab"});
    // The served Option-Tab is swallowed; the Shift, Control-Option and Control presses pass, in
    // that order.
    EXPECT_EQ(reached_, (std::vector<std::string>{"48 shift", "48", "48"}));

    // Paused, or without an action, the key-down passes.
    manager()->pauseMonitor(KZShortcut::make(kTabKey, kOptionFlag));
    press(kTabKey, kOptionFlag);
    manager()->continueMonitorAllShortcuts();
    // Registering again with no action replaces the record, and the tap then lets the press pass.
    manager()->registerShortcut(KZShortcut::make(kTabKey, kOptionFlag), nullptr);
    press(kTabKey, kOptionFlag);
    // Five passed presses: the three above, the paused one and the one with no action.
    EXPECT_EQ(reached_.size(), 5u);
    EXPECT_EQ(ran_.size(), 1u);

    // Option-Space needs no tap: Carbon takes it on these releases.
    ASSERT_TRUE(manager()->registerShortcut(KZShortcut::make(kSpaceKey, kOptionFlag), counting("option-space")));
    // Option-Space gets a Carbon hot key even inside the window.
    EXPECT_TRUE(manager()->hotKeys().at(KZShortcut::make(kSpaceKey, kOptionFlag))->hotKeyRef());
}

TEST_F(KZShortcutManagerTest, InTheFallbackWindowWithoutTrustTheUserIsAskedAndTheRegistrationFails) {
    onOS(15, 2);
    // Wherever the pointer is, over this application or another: a mouse-up there.
    auto mouseUps = mac::test::recordLeftMouseUps();
    machine().mouseMoved({300, 200});
    machine().pushModalAnswer(1);  // Cancel
    EXPECT_FALSE(manager()->registerShortcut(KZShortcut::make(kTabKey, kOptionFlag), counting("option-tab")));
    machine().pushModalAnswer(0);  // To Authorize
    // Answer 0 opens the pane, but this registration still fails; neither shortcut is kept and no
    // tap is installed.
    EXPECT_FALSE(manager()->registerShortcut(KZShortcut::make(kTabKey, kOptionFlag | kShiftFlag), counting("option-shift-tab")));
    runFor(0);
    EXPECT_TRUE(manager()->hotKeys().empty());
    EXPECT_FALSE(manager()->tap());

    auto alerts = machine().shownAlerts();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].style, NSAlertStyleWarning);
    EXPECT_EQ(alerts[0].messageText, KZShortcutManager::localizedString("Kind tips"));
    EXPECT_EQ(alerts[0].informativeText, KZShortcutManager::localizedString("Accessibility Tips"));
    EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{KZShortcutManager::localizedString("To Authorize"),
                                                           KZShortcutManager::localizedString("Cancel")}));
    EXPECT_EQ(machine().frontmostProcess(), self_) << "the tool comes forward to ask";
    // Only the second answer opened the pane, with a mouse-up where the pointer is.
    auto opened = NSWorkspace::shared()->openedURLs();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].absoluteString(), "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility");
    // Exactly one mouse-up, at the pointer's position (300, 200), after the pane opened.
    EXPECT_EQ(*mouseUps, (std::vector<CGPoint>{CGPoint{300, 200}}));

    // Outside the window Carbon serves Option shortcuts, and nobody is asked.
    onOS(15, 3);
    EXPECT_TRUE(manager()->registerShortcut(KZShortcut::make(kTabKey, kOptionFlag), counting("option-tab")));
    onOS(14, 7);
    EXPECT_TRUE(manager()->registerShortcut(KZShortcut::make(kTabKey, kOptionFlag), counting("option-tab")));
    // Neither registration outside the window asked again.
    EXPECT_EQ(machine().shownAlerts().size(), 2u);
}

TEST_F(KZShortcutManagerTest, TheMonitorKeepsTheTapInstalledWhileTrusted) {
    onOS(15, 0);
    auto kept = manager();
    // Inside the window, the manager starts its monitor timer as it is built.
    ASSERT_TRUE(kept->timer());
    EXPECT_FALSE(registerUntrusted(kTabKey, kOptionFlag, "option-tab"));
    // Half a second without trust: the tick installs nothing.
    runFor(0.5);
    EXPECT_FALSE(kept->tap()) << "not trusted";
    trust(true);
    // Within one second of trust being granted, a tick installs the tap for the waiting shortcut.
    runFor(1);
    ASSERT_TRUE(kept->tap());
    EXPECT_EQ(sim::EventTapTable::shared().taps().size(), 1u);
    trust(false);
    // Revoking trust removes the tap at the next tick, and the table holds no tap.
    runFor(1);
    EXPECT_FALSE(kept->tap());
    EXPECT_TRUE(sim::EventTapTable::shared().taps().empty());

    // The system disables a slow tap: it is removed at once and comes back at the next tick.
    trust(true);
    runFor(1);
    ASSERT_TRUE(kept->tap());
    kept->registerShortcut(KZShortcut::make(kTabKey, kOptionFlag), counting("option-tab"));
    // The tap times out on the next event, so the system disables it.
    sim::EventTapTable::shared().timeOutNextEvents();
    machine().keyDown(kTabKey, kOptionFlag);
    runFor(0);
    // The tap is removed at once: the timed-out key-down passes to the other application and runs
    // nothing.
    EXPECT_FALSE(kept->tap());
    EXPECT_EQ(reached_, std::vector<std::string>{"48"});
    runFor(1);
    // The next tick installs the tap again, and the following press is served.
    EXPECT_TRUE(kept->tap());
    press(kTabKey, kOptionFlag);
    EXPECT_EQ(ran_, std::vector<std::string>{"option-tab"});

    // No monitor outside the window.
    onOS(15, 3);
    EXPECT_FALSE(manager()->timer());
    // Outside the window, starting the monitor creates no timer.
    manager()->startTapMonitor();
    EXPECT_FALSE(manager()->timer());
}

// Without trust the Option shortcut is kept: once the user grants it in System Settings, the
// monitor's next tick serves it, with no new registration.
TEST_F(KZShortcutManagerTest, AnOptionShortcutRegisteredWithoutTrustIsServedOnceTrustIsGranted) {
    onOS(15, 1);
    EXPECT_FALSE(registerUntrusted(kTabKey, kOptionFlag, "option-tab"));
    EXPECT_EQ(machine().shownAlerts().size(), 1u) << "the user is still asked";
    EXPECT_FALSE(manager()->isRegisterd(KZShortcut::make(kTabKey, kOptionFlag)));
    // The shortcut is kept as waiting, not as registered.
    EXPECT_EQ(manager()->waitingHotKeys().size(), 1u);
    // Ticks without trust install no tap, and the press passes.
    runFor(1.5);
    press(kTabKey, kOptionFlag);
    EXPECT_TRUE(ran_.empty());
    EXPECT_FALSE(manager()->tap());

    trust(true);
    press(kTabKey, kOptionFlag);  // before the next tick
    EXPECT_TRUE(ran_.empty());
    runFor(1);
    EXPECT_TRUE(manager()->tap());
    // The tick moved the shortcut from waiting to registered, with no new call.
    EXPECT_TRUE(manager()->isRegisterd(KZShortcut::make(kTabKey, kOptionFlag)));
    EXPECT_TRUE(manager()->waitingHotKeys().empty());
    press(kTabKey, kOptionFlag);
    EXPECT_EQ(ran_, std::vector<std::string>{"option-tab"});
    EXPECT_EQ(reached_, (std::vector<std::string>{"48", "48"})) << "served, the press is swallowed";

    // One unregistered while it waits is never served.
    manager()->unregisterAllShortcuts();
    trust(false);
    // A tick with trust revoked and no shortcut left.
    runFor(1);
    EXPECT_FALSE(registerUntrusted(kTabKey, kOptionFlag | kShiftFlag, "option-shift-tab"));
    // Unregistering also forgets a waiting record.
    manager()->unregister(KZShortcut::make(kTabKey, kOptionFlag | kShiftFlag));
    trust(true);
    runFor(1);
    // Trust alone brings no tap, and the press runs nothing.
    EXPECT_FALSE(manager()->tap());
    press(kTabKey, kOptionFlag | kShiftFlag);
    EXPECT_EQ(ran_.size(), 1u);
}

// Every key-down of the system waits for the tap's answer: it is there only while it serves a
// shortcut.
TEST_F(KZShortcutManagerTest, TheTapIsInstalledOnlyWhileAShortcutIsServedByIt) {
    onOS(15, 1);
    trust(true);
    runFor(1.5);
    EXPECT_FALSE(manager()->tap()) << "no shortcut at all";
    ASSERT_TRUE(manager()->registerShortcut(KZShortcut::make(kTabKey, kControlFlag), counting("control-tab")));
    runFor(1);
    // Control-Tab is a Carbon hot key, so no tap is needed.
    EXPECT_FALSE(manager()->tap()) << "Carbon serves it";

    ASSERT_TRUE(manager()->registerShortcut(KZShortcut::make(kTabKey, kOptionFlag), counting("option-tab")));
    // The tap comes with the first shortcut that needs it, without waiting for a tick.
    EXPECT_TRUE(manager()->tap());
    manager()->unregister(KZShortcut::make(kTabKey, kOptionFlag));
    EXPECT_FALSE(manager()->tap()) << "gone with its last shortcut";
    runFor(1);
    // A tick does not bring the tap back while nothing needs it.
    EXPECT_FALSE(manager()->tap());
    EXPECT_TRUE(sim::EventTapTable::shared().taps().empty());

    ASSERT_TRUE(manager()->registerShortcut(KZShortcut::make(kTabKey, kOptionFlag), counting("option-tab")));
    ASSERT_TRUE(manager()->tap());
    manager()->unregisterAllShortcuts();
    // Unregistering every shortcut removes the tap too.
    EXPECT_FALSE(manager()->tap());
    press(kTabKey, kControlFlag);
    press(kTabKey, kOptionFlag);
    // Neither press runs an action.
    EXPECT_TRUE(ran_.empty());
}

TEST_F(KZShortcutManagerTest, ATapPressMutesTheAlertVolumeUntilTheNextSystemBeep) {
    onOS(15, 1);
    trust(true);
    auto& sound = sim::SoundSettings::shared();
    sound.setAlertVolume(0.6f);
    ASSERT_TRUE(manager()->registerShortcut(KZShortcut::make(kTabKey, kOptionFlag), counting("option-tab")));
    ASSERT_TRUE(manager()->registerShortcut(KZShortcut::make(kTabKey, kControlFlag), counting("control-tab")));
    press(kTabKey, kControlFlag);
    EXPECT_FLOAT_EQ(sound.alertVolume(), 0.6f) << "Carbon presses leave the volume alone";
    press(kTabKey, kOptionFlag);
    // The first tap press saves 0.6 and sets the volume to 0.
    EXPECT_EQ(sound.alertVolume(), 0.0f);
    EXPECT_TRUE(manager()->isAlertMuted());
    sound.setAlertVolume(0.3f);  // changed meanwhile: a second press does not read it again
    press(kTabKey, kOptionFlag);
    // Already muted, the second press keeps the first saved value instead of saving 0.3.
    EXPECT_FLOAT_EQ(manager()->savedAlertVolume(), 0.6f);

    // The user's preferred alert sound counts as a system beep; the test waits for the unmute with
    // runUntil.
    AudioServicesPlayAlertSound(kSystemSoundID_UserPreferredAlert);
    EXPECT_TRUE(runUntil([&] { return !manager()->isAlertMuted(); }));
    EXPECT_FLOAT_EQ(sound.alertVolume(), 0.6f);
    auto requests = sound.alertVolumeRequests().size();
    AudioServicesPlayAlertSound(kSystemSoundID_UserPreferredAlert);
    runFor(0.5);
    EXPECT_EQ(sound.alertVolumeRequests().size(), requests) << "nothing to restore";
    // Both kinds of press ran their actions.
    EXPECT_EQ(ran_, (std::vector<std::string>{"control-tab", "option-tab", "option-tab"}));
}

TEST_F(KZShortcutManagerTest, ASilentOrUnreadableAlertVolumeIsNeverMuted) {
    onOS(15, 1);
    trust(true);
    auto& sound = sim::SoundSettings::shared();
    ASSERT_TRUE(manager()->registerShortcut(KZShortcut::make(kTabKey, kOptionFlag), counting("option-tab")));
    // A zero volume has nothing to save, so the press leaves the volume unmuted.
    sound.setAlertVolume(0);
    press(kTabKey, kOptionFlag);
    EXPECT_FALSE(manager()->isAlertMuted());
    sound.setAlertVolume(0.5f);
    // Reading the volume fails with -50: the code is printed, and nothing is muted or written.
    sound.setAlertVolumeReadFailure(-50);
    testing::internal::CaptureStdout();
    press(kTabKey, kOptionFlag);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error getting alert volume: -50\n");
    EXPECT_FALSE(manager()->isAlertMuted());
    EXPECT_TRUE(sound.alertVolumeRequests().empty());
    // With nothing muted, a beep requests no volume change.
    manager()->systemBeepNotification();
    EXPECT_TRUE(sound.alertVolumeRequests().empty());
    // The actions ran even though the volume could not be muted.
    EXPECT_EQ(ran_.size(), 2u);
}

TEST_F(KZShortcutManagerTest, QuittingBeforeTheNextBeepGivesTheUserTheirVolumeBack) {
    onOS(15, 2);
    trust(true);
    auto& sound = sim::SoundSettings::shared();
    sound.setAlertVolume(0.8f);
    ASSERT_TRUE(manager()->registerShortcut(KZShortcut::make(kTabKey, kOptionFlag | kShiftFlag), counting("option-shift-tab")));
    press(kTabKey, kOptionFlag | kShiftFlag);
    EXPECT_EQ(sound.alertVolume(), 0.0f);
    // Quitting restores the saved 0.8 before terminate returns, and the mute flag clears.
    NSApplication::shared()->terminate(nullptr);
    EXPECT_FLOAT_EQ(sound.alertVolume(), 0.8f);
    EXPECT_FALSE(manager()->isAlertMuted());
}

TEST_F(KZShortcutManagerTest, WithoutItsHandlerNoCarbonHotKeyFiresButTheTapStillDoes) {
    onOS(15, 1);
    trust(true);
    // Installing the Carbon event handler fails when the manager is built.
    sim::HotKeyTable::shared().setHandlerInstallFailure(-9868);
    testing::internal::CaptureStdout();
    // The failure is printed, and the manager is kept without a handler.
    auto kept = manager();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "InstallEventHandler Error\n");
    EXPECT_FALSE(kept->eventHandler());
    // Registration still succeeds, but with no handler the Carbon press reaches no action.
    EXPECT_TRUE(kept->registerShortcut(KZShortcut::make(kTabKey, kControlFlag), counting("control-tab")));
    EXPECT_TRUE(kept->registerShortcut(KZShortcut::make(kTabKey, kOptionFlag), counting("option-tab")));
    press(kTabKey, kControlFlag);
    press(kTabKey, kOptionFlag);
    // Only the tap-served Option-Tab ran.
    EXPECT_EQ(ran_, std::vector<std::string>{"option-tab"});
}

TEST_F(KZShortcutManagerTest, TheRecordersDefaults) {
    auto config = manager()->config();
    // The recorder's default style and its localised titles for an empty shortcut, idle and while
    // editing.
    EXPECT_EQ(config->style(), KZShortcutStyle::system);
    EXPECT_EQ(config->titleForEmpty(), KZShortcutManager::localizedString("Set shortcut keys"));
    EXPECT_EQ(config->titleForEmptyAndEditing(), KZShortcutManager::localizedString("Enter shortcut keys"));
    // The Carbon hot-key signature and the alert-volume property ID are fixed four-byte values.
    EXPECT_EQ(KZShortcutManager::hotKeySignature(), 0x4B5A484Bu);
    EXPECT_EQ(KZShortcutManager::alertVolumePropertyID(), 0x7373766Cu);
}

TEST_F(KZShortcutManagerTest, UnknownKeyCodesAndModifierBitsNeverMatchByAccident) {
    onOS(15, 1);
    trust(true);
    ASSERT_TRUE(manager()->registerShortcut(KZShortcut::make(kTabKey, kOptionFlag), counting("option-tab")));
    ASSERT_TRUE(manager()->registerShortcut(KZShortcut::make(kTabKey, kCommandFlag), counting("command-tab")));
    // What reaches the application is read as text too: an unknown key types nothing.
    std::vector<std::string> typed;
    NSEvent::addGlobalMonitorForEvents(NSEventMaskFromType(NSEventTypeKeyDown), [&](const NSEventRef& e) {
        // Records what key code 0xffff types, with and without modifiers applied.
        if (e->keyCode() == 0xffff) typed.push_back(e->characters() + e->charactersIgnoringModifiers());
    });
    struct Case {
        const char* what;
        std::uint16_t keyCode;
        std::uint64_t flags;
        const char* ran;  // nullptr: it passes on to the frontmost application
    };
    // Every case passes on except the last. An unknown key never matches, and with every bit set
    // all four modifiers are held, which matches neither Option-Tab nor Command-Tab exactly.
    const std::vector<Case> cases = {
        {"no such key, with Option", 0xffff, kOptionFlag, nullptr},
        {"no such key, with Command", 200, kCommandFlag, nullptr},
        {"every bit held", kTabKey, ~std::uint64_t{0}, nullptr},
        {"no such key, every bit held", 0xffff, ~std::uint64_t{0}, nullptr},
        // The tap looks at the four modifiers only, whatever else the flags carry.
        {"Option with unknown high bits", kTabKey, 0xffffffff00000000 | kOptionFlag, "option-tab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ran_.clear();
        reached_.clear();
        press(c.keyCode, c.flags);
        EXPECT_EQ(ran_, c.ran ? std::vector<std::string>{c.ran} : std::vector<std::string>{});
        // A served press is swallowed; any other press reaches the application.
        EXPECT_EQ(reached_.size(), c.ran ? 0u : 1u);
    }
    // The two 0xffff presses each typed empty text.
    EXPECT_EQ(typed, (std::vector<std::string>{"", ""}));
}
