/*
 * Checks the key monitors KZLogger installs: while the full modifier set is held, key kP flips
 * KZ_LOG_RELEASE and key kM flips KZ_LOG_MORE, through the local monitor when the tool is
 * frontmost and the global one otherwise. Flips are observed through lines logged with KZLog and
 * through the switches themselves, and every key-down still reaches the application. addKeyMonitor
 * installs both monitors once and removes them ten seconds after the first install, keeping the
 * logger alive until then.
 */
#include "KZLogger.h"

#include "AppKit/NSEventRouter.h"
#include "KZLogFixture.h"
#include "ObjC/SharedInstance.h"

using namespace mac;
// Names, not the namespace: in a unity batch a using-directive reaches the sources after it.
using kz::KZLog;
using kz::KZLogStyle;
using kz::KZLogger;
using kz::KZ_LOG_MORE;
using kz::KZ_LOG_RELEASE;

namespace {
// The full modifier set a combination needs; the incomplete-combination test takes Shift, Control,
// Option or Command out of it in turn.
constexpr std::uint64_t kAllFour = 0x1e0000;
constexpr std::uint16_t kP = 35, kM = 46;
}  // namespace

// The tool runs beside Safari; the logger's monitors are installed at launch.
class KZLoggerTest : public kz::test::KZLogFixture {
protected:
    // The monitors are added after the tool is made frontmost, so each test starts with both in
    // place and the ten-second removal counting from here.
    void SetUp() override {
        KZLogFixture::SetUp();
        tool_ = addApplication("cn.mirelon.ZorvoTool", true);
        safari_ = addApplication("com.apple.Safari");
        machine().setFrontmostProcess(tool_);
        machine().setOSVersion({15, 5, 0});
        KZLogger::shared()->addKeyMonitor();
    }
    void press(std::uint16_t keyCode, std::uint64_t flags, bool isARepeat = false) {
        machine().keyDown(keyCode, flags, isARepeat);
        // Running the loop for zero seconds delivers the queued key-down to the monitors before
        // the caller checks the switches.
        runFor(0);
    }
    void logLine() { KZLog({"line"}, KZLogStyle::default_(), "/src/Zorvo/AppDelegate.swift", "launch()", 7); }

    std::int32_t tool_ = 0, safari_ = 0;
};

TEST_F(KZLoggerTest, CombinationsSwitchLoggingAndTheSuffixWhileFrontmost) {
    std::vector<std::uint16_t> handedOn;
    NSEventRouter::shared().setApplicationSink([&](const NSEventRef& e) { handedOn.push_back(e->keyCode()); });
    // Logging starts off, so this line is dropped; kP turns it on, kM even with Caps Lock adds the
    // suffix, the second kM removes it and the second kP turns logging off, leaving three lines.
    logLine();
    press(kP, kAllFour);
    EXPECT_TRUE(KZ_LOG_RELEASE);
    logLine();
    press(kM, kAllFour | NSEventModifierFlagCapsLock);
    logLine();
    press(kM, kAllFour);
    logLine();
    press(kP, kAllFour);
    logLine();
    EXPECT_EQ(loggedTexts(), (std::vector<std::string>{"line", "line\n[ launch() 第7行 ] in AppDelegate.swift", "line"}));
    // All four key-downs were handed on to the application, so the monitors observe without
    // swallowing them.
    EXPECT_EQ(handedOn, (std::vector<std::uint16_t>{kP, kM, kM, kP}));
}

TEST_F(KZLoggerTest, IncompleteCombinationsChangeNothing) {
    struct Case {
        std::uint16_t keyCode;
        std::uint64_t flags;
    };
    // Each of the four modifiers missing in turn, a single one, none, and the right four on another key.
    std::vector<Case> cases = {{34, kAllFour}, {kP, 0}, {kM, 0}};
    for (std::uint64_t missing : {NSEventModifierFlagShift, NSEventModifierFlagControl, NSEventModifierFlagOption, NSEventModifierFlagCommand}) {
        for (std::uint16_t key : {kP, kM}) {
            cases.push_back({key, kAllFour & ~missing});
            cases.push_back({key, missing});
        }
    }
    // Checked after every single press: two wrong flips would cancel out in a summary check.
    for (const auto& c : cases) {
        SCOPED_TRACE("key " + std::to_string(c.keyCode) + " flags " + std::to_string(c.flags));
        press(c.keyCode, c.flags);
        EXPECT_FALSE(KZ_LOG_RELEASE);
        EXPECT_FALSE(KZ_LOG_MORE);
    }
}

TEST_F(KZLoggerTest, GlobalMonitorSwitchesWhileAnotherApplicationIsFrontmost) {
    // With another application frontmost only the global monitor sees the press, and it still
    // turns logging on.
    machine().setFrontmostProcess(safari_);
    press(kP, kAllFour);
    logLine();
    EXPECT_EQ(loggedTexts(), std::vector<std::string>{"line"});
}

TEST_F(KZLoggerTest, KeyRepeatFlipsOncePerRepeatedKeyDown) {
    press(kP, kAllFour);
    // Each repeat flips again: on, off, on after three key-downs, then off after a fourth.
    press(kP, kAllFour, true);
    press(kP, kAllFour, true);
    EXPECT_TRUE(KZ_LOG_RELEASE);
    press(kP, kAllFour, true);
    EXPECT_FALSE(KZ_LOG_RELEASE);
}

TEST_F(KZLoggerTest, MonitorsAreGoneAfterTenSeconds) {
    // At 9.9 seconds the monitors remain; at ten they are gone, the router holds none and presses
    // in either application change nothing.
    runFor(9.9);
    EXPECT_TRUE(KZLogger::shared()->localMonitor());
    runFor(0.1);
    EXPECT_FALSE(KZLogger::shared()->localMonitor());
    EXPECT_FALSE(KZLogger::shared()->globalMonitor());
    EXPECT_EQ(NSEventRouter::shared().monitorCount(), 0u);
    press(kP, kAllFour);
    machine().setFrontmostProcess(safari_);
    press(kP, kAllFour);
    EXPECT_FALSE(KZ_LOG_RELEASE);
}

TEST_F(KZLoggerTest, SecondCallInstallsNothingNewAndTheFirstRemovalEndsBoth) {
    auto logger = KZLogger::shared();
    const ObjectRef local = logger->localMonitor(), global = logger->globalMonitor();
    ASSERT_TRUE(local && global);
    runFor(5);
    // A second call five seconds in reuses both monitors and does not push back the removal, which
    // still fires ten seconds after the first install.
    logger->addKeyMonitor();
    EXPECT_EQ(logger->localMonitor(), local);
    EXPECT_EQ(logger->globalMonitor(), global);
    // Two: the local and the global monitor.
    EXPECT_EQ(NSEventRouter::shared().monitorCount(), 2u);
    runFor(5);
    EXPECT_EQ(NSEventRouter::shared().monitorCount(), 0u);
    runFor(5);
    EXPECT_FALSE(logger->localMonitor());
    press(kP, kAllFour);
    EXPECT_FALSE(KZ_LOG_RELEASE);
}

TEST_F(KZLoggerTest, ScheduledRemovalKeepsItsLoggerAlive) {
    std::weak_ptr<KZLogger> original = KZLogger::shared();
    // Only the weak pointer and the pending removal refer to the logger now; it must outlive the
    // clear and expire once the removal runs.
    SharedInstances::clear();  // the shared logger goes, as on a machine reset
    EXPECT_FALSE(original.expired());
    runFor(10);
    EXPECT_TRUE(original.expired());
    EXPECT_EQ(NSEventRouter::shared().monitorCount(), 0u);
}
