#include "Main/AppManager/AppManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "Classes/Main/LifecycleTest.h"
#include "AppKit/NSEvent.h"
#include "Foundation/NSBundle.h"
#include "Foundation/PropertyList.h"
#include "KZShortcutManager.h"
#include "KZUserDefaults.h"
#include "Main/NotificationNames.h"
#include "Sim/HotKeyTable.h"
#include "Sim/StandInPrograms.h"

namespace zorvo {
namespace {

using mac::Array;
using mac::Dictionary;
using mac::Value;

// These are the AppKit modifier-flag bits for Control, Option and Command.
constexpr std::uint64_t kControl = 0x40000, kOption = 0x80000, kCommand = 0x100000;

// This is the stored shape of a hot key: a dictionary with a key code and a modifier mask.
Value hotKey(std::uint16_t keyCode, std::uint64_t flags) {
    return Dictionary{{"keyCode", keyCode}, {"modifierFlags", flags}};
}

class AppManagerTest : public test::LifecycleTest {
protected:
    void SetUp() override {
        LifecycleTest::SetUp();
        // The group name makes the shared suite the one under kZorvoGroupName, which setup()
        // reads.
        kz::KZUserDefaults::shared()->setGroupName(kZorvoGroupName);
    }
    std::shared_ptr<AppManager> manager() { return AppManager::shared(); }
    using KeyAndFlags = std::optional<std::pair<std::uint16_t, std::uint64_t>>;
    // A null shortcut maps to nullopt, so cases can expect "no hot key" as well as a specific
    // pair.
    static KeyAndFlags keyAndFlags(const std::shared_ptr<kz::KZShortcut>& shortcut) {
        if (!shortcut) return std::nullopt;
        return std::make_pair(shortcut->keyCode(), shortcut->modifierFlags());
    }
    // settingsHotKey is the hot key in the settings and hotKeyInForce the one the manager acts on;
    // they differ between a settings notice and the hot-key notice.
    KeyAndFlags settingsHotKey() { return keyAndFlags(manager()->config()->allWindowHotKey()); }
    KeyAndFlags hotKeyInForce() { return keyAndFlags(manager()->hotKeyInForce()); }
    // The combinations the tool holds system-wide, as the machine's table has them.
    std::vector<std::pair<std::uint16_t, std::uint64_t>> registered() {
        std::vector<std::pair<std::uint16_t, std::uint64_t>> held;
        // Only the tool's own process's entries in the machine's hot-key table are counted.
        for (const auto& r : mac::sim::HotKeyTable::shared().registrations(*machine().currentProcess())) held.push_back({r.keyCode, r.modifierFlags});
        return held;
    }
    // Where "/usr/bin/open" starts the relaunched tool: a script standing for its executable that
    // leaves a mark when it runs.
    std::string installRelaunchMark() {
        std::string executable = host(std::string(kToolBundle) + "/Contents/MacOS/ZorvoTool");
        std::ofstream(executable) << "#!/bin/sh\ntouch \"$(dirname \"$0\")/relaunched\"\n";
        std::filesystem::permissions(executable, std::filesystem::perms::owner_all);
        return host(std::string(kToolBundle) + "/Contents/MacOS/relaunched");
    }
};

TEST_F(AppManagerTest, LaunchSettingsComeFromTheStoredDictionaryOrTheDefaults) {
    struct Case {
        const char* what;
        Value stored;
        std::optional<std::pair<std::uint16_t, std::uint64_t>> hotKey;
    };
    // Anything but a dictionary (nothing, a text, a list even holding a valid entry, a number)
    // gives the default 48 with Option. An empty dictionary, or a hot key that is not a
    // dictionary, gives settings with no hot key.
    const std::vector<Case> cases = {
        {"nothing stored", Value(), std::make_pair(std::uint16_t{48}, kOption)},
        {"an empty dictionary", Dictionary{}, std::nullopt},
        {"a text", "config", std::make_pair(std::uint16_t{48}, kOption)},
        {"a list", Array{Dictionary{{"allWindowHotKey", hotKey(49, kCommand)}}}, std::make_pair(std::uint16_t{48}, kOption)},
        {"a number", 7, std::make_pair(std::uint16_t{48}, kOption)},
        {"a stored hot key", Dictionary{{"allWindowHotKey", hotKey(49, kCommand)}}, std::make_pair(std::uint16_t{49}, kCommand)},
        {"a hot key of the wrong shape", Dictionary{{"allWindowHotKey", Array{48, kOption}}, {"languageType", "x"}}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        storeConfig(c.stored);
        // Clearing the settings makes each pass build them afresh in setup() instead of keeping
        // the last case's.
        manager()->setConfig(nullptr);
        manager()->setup();
        ASSERT_TRUE(manager()->config());
        EXPECT_EQ(settingsHotKey(), c.hotKey);
        // Right after setup() the hot key in force equals the settings' one, including when there
        // is none.
        EXPECT_EQ(hotKeyInForce(), c.hotKey);
    }
}

TEST_F(AppManagerTest, SettingsChangedNoticeReplacesTheSettingsOnlyWithAStoredDictionary) {
    storeConfig(Dictionary{{"allWindowHotKey", hotKey(48, kOption)}, {"desktopDisplayStyle", 1}});
    manager()->setup();
    auto first = manager()->config();

    storeConfig(Dictionary{{"allWindowHotKey", hotKey(49, kCommand)}});
    // The notice arrives asynchronously, so the test waits for the settings object itself to
    // change.
    postDistributed(NSNotificationNamePreferencesConfigChanged_Zorvo);
    ASSERT_TRUE(runUntil([&] { return manager()->config() != first; }));
    EXPECT_EQ(settingsHotKey(), std::make_pair(std::uint16_t{49}, kCommand));
    // The old hot key stays in force until the hot-key notice.
    EXPECT_EQ(hotKeyInForce(), std::make_pair(std::uint16_t{48}, kOption));
    // The new dictionary has no display style and yields perScreen, while the first object, stored
    // with 1, still reads single: the settings are replaced by a new object, not updated in place.
    EXPECT_EQ(manager()->config()->desktopDisplayStyle(), DesktopDisplayStyle::perScreen);
    EXPECT_EQ(first->desktopDisplayStyle(), DesktopDisplayStyle::single);

    struct Case {
        const char* what;
        Value stored;
    };
    // Each non-dictionary value must leave the same settings object in place. There is nothing to
    // wait for, so a fixed 0.5 s stands in for delivery.
    const std::vector<Case> keep = {{"missing", Value()}, {"a text", "config"}, {"a list", Array{}}, {"a truth value", true}};
    for (const auto& c : keep) {
        SCOPED_TRACE(c.what);
        auto current = manager()->config();
        storeConfig(c.stored);
        postDistributed(NSNotificationNamePreferencesConfigChanged_Zorvo);
        runFor(0.5);
        EXPECT_EQ(manager()->config(), current);
    }
    // Ignored notices must not make the tool quit either.
    EXPECT_FALSE(terminated());

    postDistributed(NSNotificationNameHotkeyChanged_Zorvo);
    // The hot-key notice is what finally applies the settings' 49 with Command.
    ASSERT_TRUE(runUntil([&] { return hotKeyInForce() == std::make_pair(std::uint16_t{49}, kCommand); }));
}

// The hot-key notice uses the settings already in memory: the newer stored 49 with Command is
// ignored, and the object stays the same.
TEST_F(AppManagerTest, HotKeyChangedNoticeDoesNotReadTheSuiteAgain) {
    storeConfig(Dictionary{{"allWindowHotKey", hotKey(48, kOption)}});
    manager()->setup();
    auto current = manager()->config();
    storeConfig(Dictionary{{"allWindowHotKey", hotKey(49, kCommand)}});
    postDistributed(NSNotificationNameHotkeyChanged_Zorvo);
    runFor(0.5);
    EXPECT_EQ(manager()->config(), current);
    EXPECT_EQ(settingsHotKey(), std::make_pair(std::uint16_t{48}, kOption));
    EXPECT_EQ(hotKeyInForce(), std::make_pair(std::uint16_t{48}, kOption));
}

TEST_F(AppManagerTest, TheSettingsHotKeyIsRegisteredAndTheHotKeyNoticeReplacesIt) {
    // On 15.3 hot keys go into the machine's table, so registered() sees them.
    machine().setOSVersion({15, 3, 0});
    std::vector<std::uint16_t> reachedOthers;
    // Another process is frontmost, and a global monitor records the key-downs that reach it, that
    // is, those no hot key swallowed.
    machine().setFrontmostProcess(machine().addProcess({}));
    mac::NSEvent::addGlobalMonitorForEvents(mac::NSEventMaskFromType(mac::NSEventTypeKeyDown),
                                            [&](const auto& e) { reachedOthers.push_back(e->keyCode()); });
    storeConfig(Dictionary{{"allWindowHotKey", hotKey(48, kControl)}});
    manager()->setup();
    EXPECT_EQ(registered(), (std::vector<std::pair<std::uint16_t, std::uint64_t>>{{48, kControl}}));
    EXPECT_TRUE(kz::KZShortcutManager::shared()->isRegisterd(kz::KZShortcut::make(48, kControl)));

    storeConfig(Dictionary{{"allWindowHotKey", hotKey(50, kCommand)}});
    postDistributed(NSNotificationNamePreferencesConfigChanged_Zorvo);
    runFor(0.5);
    EXPECT_EQ(registered(), (std::vector<std::pair<std::uint16_t, std::uint64_t>>{{48, kControl}})) << "until the hot-key notice";
    postDistributed(NSNotificationNameHotkeyChanged_Zorvo);
    runFor(0.5);
    EXPECT_EQ(registered(), (std::vector<std::pair<std::uint16_t, std::uint64_t>>{{50, kCommand}}));
    // After the swap, 48 with Control reaches others and 50 with Command is taken by the tool, so
    // only 48 is recorded.
    machine().keyDown(48, kControl);
    machine().keyDown(50, kCommand);
    runFor(0);
    EXPECT_EQ(reachedOthers, std::vector<std::uint16_t>{48}) << "the old combination is free again";

    // Settings without a hot key: the notice leaves the tool without any.
    storeConfig(Dictionary{});
    // The settings notice is posted before the hot-key notice, so the hot-key notice sees settings
    // without a hot key and unregisters everything.
    postDistributed(NSNotificationNamePreferencesConfigChanged_Zorvo);
    postDistributed(NSNotificationNameHotkeyChanged_Zorvo);
    runFor(0.5);
    EXPECT_TRUE(registered().empty());
    EXPECT_TRUE(kz::KZShortcutManager::shared()->hotKeys().empty());
}

TEST_F(AppManagerTest, AHotKeyTakenByTheSystemLeavesTheToolWithoutOne) {
    // The system already holds 49 with Command. Registration fails, yet the manager keeps it as
    // the hot key in force, and the tool keeps running.
    mac::sim::HotKeyTable::shared().addTaken({49, kCommand, "system", true});
    storeConfig(Dictionary{{"allWindowHotKey", hotKey(49, kCommand)}});
    manager()->setup();
    EXPECT_TRUE(registered().empty());
    EXPECT_EQ(hotKeyInForce(), std::make_pair(std::uint16_t{49}, kCommand));
    EXPECT_FALSE(terminated());
}

TEST_F(AppManagerTest, PreferencesApplicationQuittingQuitsTheTool) {
    manager()->setup();
    runFor(0.5);
    EXPECT_FALSE(terminated());
    postDistributed(NSNotificationNamePreferencesAppQuit_Zorvo);
    EXPECT_TRUE(runUntil([&] { return terminated(); }));
}

struct LanguageCase {
    int languageType;
    Value expected;  // "AppleLanguages" afterwards
};

// This lets gtest print a failing case by its languageType instead of raw bytes.
void PrintTo(const LanguageCase& c, std::ostream* out) { *out << "languageType " << c.languageType; }

class AppManagerLanguageTest : public AppManagerTest, public testing::WithParamInterface<LanguageCase> {};

TEST_P(AppManagerLanguageTest, LanguageChangedWritesTheOverrideAndRelaunchesThroughOpen) {
    ASSERT_TRUE(mac::sim::InstallStandInPrograms(mac::test::BuildFolder() + "/tools"));
    std::string mark = installRelaunchMark();
    // "AppleLanguages" starts as "de", so each case shows what was written; languageType 0 expects
    // the value removed.
    storeStandardDefault("AppleLanguages", Array{"de"});
    storeConfig(Dictionary{{"languageType", GetParam().languageType}});
    manager()->setup();

    postDistributed(NSNotificationNameLanguageChanged_Zorvo);
    EXPECT_TRUE(runUntil([&] { return terminated(); }));
    // The cases map 3 to "en", 1 to "zh-Hans", 8 to "pt-PT", and 0 to no override.
    EXPECT_EQ(storedStandardDefault("AppleLanguages"), GetParam().expected);
    // "/usr/bin/open -n <the tool's bundle>" started the bundle's executable.
    EXPECT_TRUE(runUntil([&] { return std::filesystem::exists(mark); }));
}

INSTANTIATE_TEST_SUITE_P(Languages, AppManagerLanguageTest,
                         testing::Values(LanguageCase{3, Array{"en"}}, LanguageCase{1, Array{"zh-Hans"}},
                                         LanguageCase{8, Array{"pt-PT"}}, LanguageCase{0, Value()}),
                         [](const auto& info) { return "languageType" + std::to_string(info.param.languageType); });

TEST_F(AppManagerTest, ABurstOfLanguageNoticesRelaunchesOnceAndTellsTheNewInstanceWhy) {
    // Used to start one instance per notice: each notice of the burst relaunched again.
    ASSERT_TRUE(mac::sim::InstallStandInPrograms(mac::test::BuildFolder() + "/tools"));
    std::string executable = host(std::string(kToolBundle) + "/Contents/MacOS/ZorvoTool");
    std::string started = host(std::string(kToolBundle) + "/Contents/MacOS/started");
    std::ofstream(executable) << "#!/bin/sh\necho \"for $ZORVO_RELAUNCHED_FOR_LANGUAGE\" >> \"$(dirname \"$0\")/started\"\n";
    std::filesystem::permissions(executable, std::filesystem::perms::owner_all);
    storeConfig(Dictionary{{"languageType", 3}});
    manager()->setup();

    // Five notices in a row must still give a single relaunch.
    for (int i = 0; i < 5; ++i) postDistributed(NSNotificationNameLanguageChanged_Zorvo);
    EXPECT_TRUE(runUntil([&] { return terminated(); }));
    auto lines = [&] {
        auto text = mac::ReadHostFile(started).value_or("");
        return std::count(text.begin(), text.end(), '\n');
    };
    EXPECT_TRUE(runUntil([&] { return lines() >= 1; }));
    // Waiting for a second line is expected to time out after 1 s.
    EXPECT_FALSE(runUntil([&] { return lines() > 1; }, 1.0)) << "one new instance only";
    // The new instance gets the languageType it was relaunched for, here 3.
    EXPECT_EQ(mac::ReadHostFile(started), "for 3\n");
}

TEST_F(AppManagerTest, ANewInstanceDoesNotRelaunchForTheChangeItWasStartedFor) {
    ASSERT_TRUE(mac::sim::InstallStandInPrograms(mac::test::BuildFolder() + "/tools"));
    std::string mark = installRelaunchMark();
    // The environment value 3 equals the stored languageType 3, so this instance counts as already
    // started for that change.
    machine().setEnvironmentValue("ZORVO_RELAUNCHED_FOR_LANGUAGE", "3");
    storeConfig(Dictionary{{"languageType", 3}});
    manager()->setup();

    postDistributed(NSNotificationNameLanguageChanged_Zorvo);
    runFor(0.5);
    EXPECT_FALSE(terminated());
    // The notice is ignored completely: nothing quits and no override is written.
    EXPECT_FALSE(storedStandardDefault("AppleLanguages"));

    // Another change does relaunch it.
    storeConfig(Dictionary{{"languageType", 1}});
    // The settings notice comes first, so languageType 1 is in memory before the language notice
    // asks whether to relaunch.
    postDistributed(NSNotificationNamePreferencesConfigChanged_Zorvo);
    postDistributed(NSNotificationNameLanguageChanged_Zorvo);
    EXPECT_TRUE(runUntil([&] { return terminated(); }));
    EXPECT_EQ(storedStandardDefault("AppleLanguages"), Value(Array{"zh-Hans"}));
    EXPECT_TRUE(runUntil([&] { return std::filesystem::exists(mark); }));
}

TEST_F(AppManagerTest, RelaunchThatCannotStartKeepsTheToolRunningWithTheOverrideStored) {
    // An "/usr/bin/open" that cannot be executed.
    std::filesystem::create_directories(rootFolder() + "/usr/bin");
    // Under the machine's root, "/usr/bin/open" is a text file with only owner read permission, so
    // it cannot be executed.
    std::ofstream(rootFolder() + "/usr/bin/open") << "not a program\n";
    std::filesystem::permissions(rootFolder() + "/usr/bin/open", std::filesystem::perms::owner_read);
    storeConfig(Dictionary{{"languageType", 9}});
    manager()->setup();

    testing::internal::CaptureStdout();
    postDistributed(NSNotificationNameLanguageChanged_Zorvo);
    runFor(0.5);
    std::string printed = testing::internal::GetCapturedStdout();
    // rfind with position 0 tests that the output starts with the failure prefix; the size check
    // shows a reason follows it.
    EXPECT_EQ(printed.rfind("重启app失败:", 0), 0u) << printed;
    EXPECT_GT(printed.size(), std::string("重启app失败:\n").size());
    EXPECT_FALSE(terminated());
    // languageType 9 wrote "de" before the start failed, and that override stays stored while the
    // tool keeps running.
    EXPECT_EQ(storedStandardDefault("AppleLanguages"), Value(Array{"de"}));
}

}  // namespace
}  // namespace zorvo
