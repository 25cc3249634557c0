/*
 * Tests the system alert volume property and the alert sound against shared simulated sound
 * settings. The fixture subscribes to the volume-changed and beep distributed notifications and
 * records their names in heard. Reads and writes go through get and set, whose size and specifier
 * defaults can be overridden to provoke errors. Tests then check the stored global preference, the
 * clamped volume, the recorded requests and whether a notice arrives after running the loop.
 */
#include "AudioToolbox/AudioServices.h"

#include <cmath>
#include <limits>

#include "Foundation/NSDistributedNotificationCenter.h"
#include "Foundation/NSUserDefaults.h"
#include "Sim/SoundSettings.h"
#include "Testing/MachineTest.h"

using namespace mac;

namespace {

class AudioServicesTest : public test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        // The notices stay in this process, so other test processes on the bus cannot add to them.
        machine().setEnvironmentValue("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
        // Both notices share one observer callback, which only appends the notice name. tokens
        // holds the registrations for the fixture's lifetime.
        for (const char* name : {kAudioServicesAlertVolumeChangedNotification, kAudioServicesSystemBeepNotification})
            tokens.push_back(NSDistributedNotificationCenter::defaultCenter()->addObserverForName(
                std::string(name), nullptr, nullptr, [this](const std::shared_ptr<NSNotification>& n) { heard.push_back(n->name()); }));
    }

    // size is a copy, so a test can pass a wrong size without touching the default, and no
    // specifier is sent.
    OSStatus get(float& volume, std::uint32_t size = sizeof(float), AudioServicesPropertyID property = kAudioServicesPropertySystemAlertVolume) {
        return AudioServicesGetProperty(property, 0, nullptr, &size, &volume);
    }
    // A specifier variable always exists; only specifierSize decides whether the call sees one, so
    // 4 provokes the specifier error.
    OSStatus set(float volume, std::uint32_t size = sizeof(float), std::uint32_t specifierSize = 0) {
        std::uint32_t specifier = 0;
        return AudioServicesSetProperty(kAudioServicesPropertySystemAlertVolume, specifierSize, &specifier, size, &volume);
    }
    // Returns a null Value when the global domain has no persistent dictionary, so "never stored"
    // reads as isNull.
    Value storedPreference() {
        auto global = NSUserDefaults::standardUserDefaults()->persistentDomainForName(NSGlobalDomain);
        return global ? (*global)[kAudioServicesAlertVolumePreference] : Value();
    }

    sim::SoundSettings& sound = sim::SoundSettings::shared();
    std::vector<ObjectRef> tokens;
    std::vector<std::string> heard;
};

}  // namespace

TEST_F(AudioServicesTest, ReadsTheMachinesAlertVolume) {
    float volume = 0;
    EXPECT_EQ(get(volume), kAudioServicesNoError);
    // A fresh machine starts at 0.75.
    EXPECT_FLOAT_EQ(volume, 0.75f);
    sound.setAlertVolume(0.3f);
    EXPECT_EQ(get(volume), kAudioServicesNoError);
    EXPECT_FLOAT_EQ(volume, 0.3f);

    EXPECT_EQ(get(volume, 8), kAudioServicesBadPropertySizeError);
    EXPECT_EQ(get(volume, sizeof(float), 0x12345678), kAudioServicesUnsupportedPropertyError);
    // A simulated read failure passes its status straight through.
    sound.setAlertVolumeReadFailure(-1500);
    volume = 42;
    EXPECT_EQ(get(volume), -1500);
    EXPECT_EQ(volume, 42) << "a failed read leaves the output alone";
}

TEST_F(AudioServicesTest, ASetVolumeIsKeptInThePreferenceAndAnnounced) {
    EXPECT_EQ(set(0.4f), kAudioServicesNoError);
    EXPECT_FLOAT_EQ(sound.alertVolume(), 0.4f);
    EXPECT_FLOAT_EQ(static_cast<float>(storedPreference().doubleValue()), 0.4f);
    EXPECT_TRUE(heard.empty()) << "the notice comes through the distributed centre, later";
    ASSERT_TRUE(runUntil([&] { return !heard.empty(); }));
    EXPECT_EQ(heard, std::vector<std::string>{"com.apple.sound.alertVolumeChanged"});

    // Out-of-range writes succeed but are clamped to [0, 1]: 1.5 becomes 1.0 and -0.2 becomes 0.0.
    EXPECT_EQ(set(1.5f), kAudioServicesNoError);
    EXPECT_FLOAT_EQ(sound.alertVolume(), 1.0f);
    EXPECT_EQ(set(-0.2f), kAudioServicesNoError);
    EXPECT_FLOAT_EQ(sound.alertVolume(), 0.0f);
}

// NaN is refused with paramErr and an injected write failure returns its own status. Only these
// two reach the request record; the size and specifier errors are rejected before it.
TEST_F(AudioServicesTest, RefusedWritesChangeNothingButAreRecorded) {
    EXPECT_EQ(set(std::numeric_limits<float>::quiet_NaN()), paramErr);
    EXPECT_EQ(set(0.2f, 2), kAudioServicesBadPropertySizeError);
    EXPECT_EQ(set(0.2f, sizeof(float), 4), kAudioServicesBadSpecifierSizeError);
    sound.setAlertVolumeWriteFailure(-1500);
    EXPECT_EQ(set(0.2f), -1500);
    // After every refusal the volume stays at the default 0.75, nothing is stored, and no notice
    // comes even after a second.
    EXPECT_FLOAT_EQ(sound.alertVolume(), 0.75f);
    EXPECT_TRUE(storedPreference().isNull());
    runFor(1);
    EXPECT_TRUE(heard.empty());
    auto requests = sound.alertVolumeRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(std::isnan(requests[0]));
    EXPECT_FLOAT_EQ(requests[1], 0.2f);
}

TEST_F(AudioServicesTest, TheAlertSoundIsAnnouncedAndRecorded) {
    // Playing the preferred alert posts the beep notice and records its sound ID.
    AudioServicesPlayAlertSound(kSystemSoundID_UserPreferredAlert);
    ASSERT_TRUE(runUntil([&] { return !heard.empty(); }));
    EXPECT_EQ(heard, std::vector<std::string>{"com.apple.systemBeep"});
    EXPECT_EQ(sim::SoundSettings::shared().alertSoundsPlayed(), std::vector<std::uint32_t>{kSystemSoundID_UserPreferredAlert});
}
