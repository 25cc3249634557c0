#include "KZSystemBeep.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "AudioToolbox/AudioServices.h"
#include "Foundation/NSDistributedNotificationCenter.h"
#include "Foundation/NSUserDefaults.h"
#include "KZKit/FourCharCode.h"
#include "Sim/SoundSettings.h"
#include "Sim/StandInPrograms.h"
#include "Testing/MachineTest.h"
#include "Testing/ZorvoPost.h"

using namespace mac;
using kz::KZSystemBeep;

namespace {

class KZSystemBeepTest : public mac::test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        ASSERT_TRUE(sim::InstallStandInPrograms(mac::test::BuildFolder() + "/tools"));
        // Notices stay inside this process unless a test wants the bus: other test processes post too.
        machine().setEnvironmentValue("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    }
    // What the steps print (expectations belong outside them: their failures would be printed too).
    static std::string printedDuring(const std::function<void()>& steps) {
        // Only what the steps print is captured, so a test can compare the exact text, including
        // an empty string when no read ran.
        testing::internal::CaptureStdout();
        steps();
        return testing::internal::GetCapturedStdout();
    }
    // The user moves the alert-volume slider.
    static void userSetsVolume(float volume) {
        // Writes the platform property directly; the simulated settings announce the change, and
        // that announcement is what schedules the object's delayed read.
        ASSERT_EQ(AudioServicesSetProperty(kAudioServicesPropertySystemAlertVolume, 0, nullptr, sizeof volume, &volume), noErr);
    }
    static void postVolumeChanged() {
        // With the bus address removed in SetUp, only observers inside this process hear this
        // notice.
        NSDistributedNotificationCenter::defaultCenter()->postNotificationName(kAudioServicesAlertVolumeChangedNotification, std::nullopt, true);
    }
    static void storePreference(const Value& value) {
        auto defaults = NSUserDefaults::standardUserDefaults();
        // Starts from the existing global domain, or an empty one, because the whole domain is
        // written back and other global keys must survive.
        Dictionary global = defaults->persistentDomainForName(NSGlobalDomain).value_or(Dictionary{});
        global.set(kAudioServicesAlertVolumePreference, value);
        defaults->setPersistentDomain(global, NSGlobalDomain);
    }
    static std::size_t count(const std::string& text, const std::string& part) {
        std::size_t n = 0;
        // Counts non-overlapping matches: each search resumes after the end of the previous hit,
        // so "aa" in "aaaa" counts 2.
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
        return n;
    }

    // Simulated sound settings; tests seed and read the real alert volume through it, and
    // alertVolumeRequests lists every volume written.
    sim::SoundSettings& sound = sim::SoundSettings::shared();
};

}  // namespace

TEST_F(KZSystemBeepTest, MutesAndRestoresTheVolumeRememberedAtCreation) {
    auto beep = KZSystemBeep::shared();
    EXPECT_EQ(beep, KZSystemBeep::shared());
    EXPECT_EQ(beep->kAudioServicesPropertySystemAlertVolume(), kz::fourCharCode("ssvl"));
    EXPECT_EQ(beep->kAudioServicesPropertySystemAlertVolume(), kAudioServicesPropertySystemAlertVolume);
    // 0.75 is the volume the object copied at creation, before any test step changed it.
    EXPECT_FLOAT_EQ(beep->beepVolumeValue(), 0.75f);
    EXPECT_FLOAT_EQ(beep->getSystemBeepVolume(), 0.75f);

    // Muting writes 0.001 but keeps the copied 0.75, which is what openSystemBeep writes back.
    beep->closeSystemBeep();
    EXPECT_FLOAT_EQ(sound.alertVolume(), 0.001f);
    beep->openSystemBeep();
    EXPECT_FLOAT_EQ(sound.alertVolume(), 0.75f);
    beep->setSystemBeepVolume(0.2f);
    EXPECT_FLOAT_EQ(sound.alertVolume(), 0.2f);
}

TEST_F(KZSystemBeepTest, FollowsTheUsersChangesButNeverRemembersTheMuteLevel) {
    auto beep = KZSystemBeep::shared();
    userSetsVolume(0.4f);
    // At 0.4 s nothing is printed, because the notice only schedules a read half a second later.
    EXPECT_EQ(printedDuring([&] { runFor(0.4); }), "");
    EXPECT_FLOAT_EQ(beep->beepVolumeValue(), 0.75f) << "the read waits half a second";
    // At 0.6 s the read has run; 0.4f is printed widened to double, hence 0.4000000059604645.
    EXPECT_EQ(printedDuring([&] { runFor(0.2); }), "✅ refreshSystemBeepVolume 执行成功: 0.4000000059604645\n");
    EXPECT_FLOAT_EQ(beep->beepVolumeValue(), 0.4f);

    // Muting announces a change like any other; the read then finds the mute level.
    beep->closeSystemBeep();
    // The read sees and prints 0.001, yet the remembered volume stays 0.4, so openSystemBeep below
    // restores 0.4 rather than the mute level.
    EXPECT_EQ(printedDuring([&] { runFor(1); }), "✅ refreshSystemBeepVolume 执行成功: 0.0010000000474974513\n");
    EXPECT_FLOAT_EQ(beep->beepVolumeValue(), 0.4f);
    beep->openSystemBeep();
    EXPECT_FLOAT_EQ(sound.alertVolume(), 0.4f);
}

TEST_F(KZSystemBeepTest, ABurstOfNoticesReadsThePreferenceOnceHalfASecondAfterTheLast) {
    KZSystemBeep::shared();
    storePreference(0.6);
    // Notices go out at 0, 0.2 and 0.4 s, and the clock then runs to 0.85 s; each notice restarts
    // the half-second wait, so nothing has been read yet.
    std::string burst = printedDuring([&] {
        for (int i = 0; i < 3; ++i) {
            postVolumeChanged();
            runFor(0.2);
        }
        runFor(0.25);
    });
    EXPECT_EQ(burst, "") << "0.45 s after the last notice";
    // At 0.95 s the wait after the last notice has passed, and one read covers all three notices.
    EXPECT_EQ(count(printedDuring([&] { runFor(0.1); }), "refreshSystemBeepVolume"), 1u);
    EXPECT_FLOAT_EQ(KZSystemBeep::shared()->beepVolumeValue(), 0.6f);
    EXPECT_EQ(count(printedDuring([&] {
                  postVolumeChanged();
                  runFor(1);
              }),
                    "refreshSystemBeepVolume"),
              1u)
        << "a later notice starts a new read";
}

TEST_F(KZSystemBeepTest, ReadsThatGiveNoVolumeLeaveTheRememberedOne) {
    auto beep = KZSystemBeep::shared();
    struct Case {
        Value stored;
        std::string line;
    };
    // Cases run in order on one machine: the first relies on nothing being stored yet, and each
    // later case overwrites the preference; none of the texts, negatives, values above one or
    // empty string replaces 0.75.
    std::vector<Case> cases{
        {Value(), "❌ refreshSystemBeepVolume 执行失败: The domain/default pair of (kCFPreferencesAnyApplication, com.apple.sound.beep.volume) does not exist\n"},
        {"loud", "✅ refreshSystemBeepVolume 执行成功: loud\n"},
        {"0.5 percent", "✅ refreshSystemBeepVolume 执行成功: 0.5 percent\n"},
        {"nan", "✅ refreshSystemBeepVolume 执行成功: nan\n"},
        {"inf", "✅ refreshSystemBeepVolume 执行成功: inf\n"},
        {"-1", "✅ refreshSystemBeepVolume 执行成功: -1\n"},
        {"-0.01", "✅ refreshSystemBeepVolume 执行成功: -0.01\n"},
        {"1.5", "✅ refreshSystemBeepVolume 执行成功: 1.5\n"},
        {"", "✅ refreshSystemBeepVolume 执行成功: \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // A null Value means nothing is stored, so the preference stays absent for the failing
        // case.
        if (!c.stored.isNull()) storePreference(c.stored);
        EXPECT_EQ(printedDuring([&] {
                      postVolumeChanged();
                      runFor(1);
                  }),
                  c.line);
        EXPECT_FLOAT_EQ(beep->beepVolumeValue(), 0.75f);
    }
    // Without the stand-in the shell cannot find the program.
    std::filesystem::remove(host("/usr/bin/defaults"));
    std::string missing = printedDuring([&] {
        postVolumeChanged();
        runFor(1);
    });
    // Only the failure prefix at the very start of the output is checked, not the message after
    // it.
    EXPECT_EQ(missing.rfind("❌ refreshSystemBeepVolume 执行失败: ", 0), 0u) << missing;
}

TEST_F(KZSystemBeepTest, AVolumeThatCouldNotBeReadIsNeverWrittenBack) {
    sound.setAlertVolumeReadFailure(-1500);
    std::shared_ptr<KZSystemBeep> beep;
    // Creation reads the volume once; when that read fails, the object prints the status and
    // remembers NaN.
    EXPECT_EQ(printedDuring([&] { beep = KZSystemBeep::shared(); }), "Error getting alert volume: -1500\n");
    EXPECT_TRUE(std::isnan(beep->beepVolumeValue()));
    sound.setAlertVolumeReadFailure(0);
    // Muting still writes 0.001, but openSystemBeep has only NaN to restore and writes nothing,
    // leaving a single recorded write.
    beep->closeSystemBeep();
    beep->openSystemBeep();
    EXPECT_FLOAT_EQ(sound.alertVolume(), 0.001f) << "the unknown volume is not written";
    EXPECT_EQ(sound.alertVolumeRequests(), std::vector<float>{0.001f});
    // A NaN passed in is dropped as well, so the write log keeps its one entry.
    beep->setSystemBeepVolume(std::nanf(""));
    EXPECT_EQ(sound.alertVolumeRequests().size(), 1u);
}

TEST_F(KZSystemBeepTest, CreatedWhileMutedItRemembersNothing) {
    // Starting at the mute level counts as no volume, so the object remembers NaN instead of
    // 0.001.
    sound.setAlertVolume(KZSystemBeep::muteVolume);
    auto beep = KZSystemBeep::shared();
    EXPECT_TRUE(std::isnan(beep->beepVolumeValue()));
    beep->openSystemBeep();
    EXPECT_TRUE(sound.alertVolumeRequests().empty());
    // Once the user picks 0.5 and the delayed read has run, there is a real volume for
    // openSystemBeep to restore.
    userSetsVolume(0.5f);
    runFor(1);
    beep->closeSystemBeep();
    beep->openSystemBeep();
    EXPECT_FLOAT_EQ(sound.alertVolume(), 0.5f);
}

TEST_F(KZSystemBeepTest, EverySystemBeepReachesTheHandler) {
    auto beep = KZSystemBeep::shared();
    int beeps = 0;
    std::string printed = printedDuring([&] {
        AudioServicesPlayAlertSound(kSystemSoundID_UserPreferredAlert);
        runFor(0.1);  // no handler yet: nothing happens
        // The beep played before the handler was set is dropped, not queued, so the count below is
        // 2.
        beep->setReceivedBeepHandler([&] { ++beeps; });
        AudioServicesPlayAlertSound(kSystemSoundID_UserPreferredAlert);
        AudioServicesPlayAlertSound(kSystemSoundID_UserPreferredAlert);
        runFor(1);
    });
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(printed, "") << "a beep is not a volume change";
}

TEST_F(KZSystemBeepTest, AChangeAnnouncedByAnotherProcessIsFollowed) {
    // Skipped when this process has no session bus to pass on to the machine.
    if (!mac::test::ZorvoPost::busAvailable()) GTEST_SKIP() << "needs a session bus: DBUS_SESSION_BUS_ADDRESS is not set";
    // Undoes SetUp's removal so that notices between processes travel over the bus.
    machine().setEnvironmentValue("DBUS_SESSION_BUS_ADDRESS", std::getenv("DBUS_SESSION_BUS_ADDRESS"));
    auto beep = KZSystemBeep::shared();
    bool heard = false;
    // This observer only tells runUntil that the other process's notice has arrived.
    auto token = NSDistributedNotificationCenter::defaultCenter()->addObserverForName(
        std::string(kAudioServicesAlertVolumeChangedNotification), nullptr, nullptr, [&](const auto&) { heard = true; });
    storePreference(0.3);
    auto poster = mac::test::ZorvoPost::start({kAudioServicesAlertVolumeChangedNotification});
    ASSERT_TRUE(poster);
    EXPECT_EQ(poster->finish(), 0);
    ASSERT_TRUE(runUntil([&] { return heard; }));
    // 0.6 s outlasts the half-second wait before the object reads the preference stored above.
    runFor(0.6);
    EXPECT_FLOAT_EQ(beep->beepVolumeValue(), 0.3f);
}
