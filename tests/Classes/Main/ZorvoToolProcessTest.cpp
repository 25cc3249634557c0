// The built tool as a real process: started on a scenario file, driven from other processes over a
// session bus of the test's own, and watched through its record and the files it writes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <signal.h>

#include "Classes/Main/ToolProcess.h"
#include "Foundation/PropertyList.h"
#include "Main/NotificationNames.h"
#include "Testing/MachineTest.h"

namespace zorvo {
namespace {

using test::ToolProcess;

// A scenario on the test's machine root with the console user "tester", so that the files the
// tool writes are the ones this test reads through host().
std::string scenarioText(const std::string& time, bool mainAppRuns, const std::string& config, const std::string& extra = "") {
    std::string text = R"({"time": ")" + time + R"(", "consoleUser": "tester", "applications": [)";
    text += R"({"bundleIdentifier": "cn.mirelon.Zorvo", "name": "Zorvo", "running": )" + std::string(mainAppRuns ? "true" : "false") + "}]";
    if (!config.empty()) text += R"(, "appGroups": {")" + std::string(kZorvoGroupName) + R"(": {"config": )" + config + "}}";
    return text + extra + "}";
}

// Virtual time lasts as long as the timeline: this one keeps it past the watch's first check.
constexpr const char* kTimelineOfTenSeconds = R"(, "timeline": [{"at": 10, "type": "flagsChanged", "modifierFlags": 0}])";

class ZorvoToolProcessTest : public mac::test::MachineTest {
protected:
    std::string writeScenario(const std::string& text) {
        std::string file = rootFolder() + "/scenario.json";
        std::ofstream(file) << text;
        return file;
    }
    // The tool on this test's root and scenario; on the private bus when one is given.
    std::unique_ptr<ToolProcess> start(const std::string& scenarioFile, const std::string& busAddress = "") {
        std::filesystem::remove(recordFile());
        auto tool = std::make_unique<ToolProcess>(std::map<std::string, std::string>{{"ZORVO_SCENARIO", scenarioFile},
                                                                                     {"ZORVO_ROOT", rootFolder()},
                                                                                     {"ZORVO_RECORD", recordFile()},
                                                                                     {"DBUS_SESSION_BUS_ADDRESS", busAddress}});
        EXPECT_TRUE(tool->started());
        return tool;
    }
    // A private bus, or a skip when the tests were given no bus at all.
    bool busForThisTest() {
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) return false;
        bus_ = std::make_unique<test::PrivateBus>();
        return !bus_->address().empty();
    }
    std::string recordFile() const { return rootFolder() + "/record.jsonl"; }
    std::string suiteFile() {
        return host("/Users/tester/Library/Group Containers/" + std::string(kZorvoGroupName) + "/Library/Preferences/" +
                    kZorvoGroupName + ".plist");
    }
    mac::Value appleLanguages() {
        auto stored = mac::PropertyList::readFile(host("/Users/tester/Library/Preferences/cn.mirelon.ZorvoTool.plist"));
        return stored && stored->dictionary() ? (*stored->dictionary())["AppleLanguages"] : mac::Value();
    }

    std::unique_ptr<test::PrivateBus> bus_;
};

// A record's hot key as (key code, modifier flags); (-1, -1) when it names none.
std::pair<std::int64_t, std::int64_t> hotKeyOf(const std::optional<mac::Dictionary>& record) {
    const mac::Dictionary* hotKey = record ? (*record)["hotKey"].dictionary() : nullptr;
    if (!hotKey) return {-1, -1};
    return {(*hotKey)["keyCode"].integerValue(), (*hotKey)["modifierFlags"].integerValue()};
}

#define REQUIRE_BUS()                                                                        \
    if (!busForThisTest()) GTEST_SKIP() << "no session bus (DBUS_SESSION_BUS_ADDRESS unset)"; \
    static_assert(true)

TEST_F(ZorvoToolProcessTest, QuitsWhenAnotherProcessAsksItTo) {
    REQUIRE_BUS();
    std::string scenario = writeScenario(scenarioText("real", true, ""));
    for (const char* name : {NSNotificationNameTellToolAppQuit_Zorvo, NSNotificationNamePreferencesAppQuit_Zorvo,
                             NSNotificationNameMainAppQuit_Zorvo}) {
        SCOPED_TRACE(name);
        auto tool = start(scenario, bus_->address());
        ASSERT_TRUE(tool->waitForRecord("launched")) << tool->output();
        ASSERT_TRUE(test::PostFromAnotherProcess(bus_->address(), name));
        EXPECT_EQ(tool->waitForExit(), 0) << tool->output();
        auto quit = tool->waitForRecord("quit");
        ASSERT_TRUE(quit) << tool->output();
        // The preferences application's notice has a reason of its own; the others name themselves.
        EXPECT_EQ((*quit)["reason"], mac::Value(name == std::string(NSNotificationNamePreferencesAppQuit_Zorvo) ? "preferencesAppQuit" : name));
    }
}

TEST_F(ZorvoToolProcessTest, QuitsFiveSecondsAfterTheMainApplicationStopsRunning) {
    struct Case {
        const char* what;
        bool mainAppRunsAtStart;
        const char* timeline;
    };
    const std::vector<Case> cases = {
        {"not running at start", false, kTimelineOfTenSeconds},
        {"quits after one second", true,
         R"(, "timeline": [{"at": 1, "type": "quitApp", "bundleIdentifier": "cn.mirelon.Zorvo"},
                           {"at": 10, "type": "flagsChanged", "modifierFlags": 0}])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto tool = start(writeScenario(scenarioText("virtual", c.mainAppRunsAtStart, "", c.timeline)));
        EXPECT_EQ(tool->waitForExit(), 0) << tool->output();
        // The first check of the watch, at 5 virtual seconds, finds it gone.
        auto quit = tool->waitForRecord("quit");
        ASSERT_TRUE(quit) << tool->output();
        EXPECT_EQ((*quit)["reason"], mac::Value("mainAppQuit"));
        EXPECT_EQ((*quit)["t"].doubleValue(), 5.0);
    }
}

TEST_F(ZorvoToolProcessTest, AfterItsTimelineTheToolFollowsRealTimeInsteadOfRacingAhead) {
    REQUIRE_BUS();
    auto tool = start(writeScenario(scenarioText("virtual", true, "")), bus_->address());
    ASSERT_TRUE(tool->waitForRecord("launched")) << tool->output();
    ASSERT_TRUE(test::PostFromAnotherProcess(bus_->address(), NSNotificationNameTellToolAppQuit_Zorvo));
    EXPECT_EQ(tool->waitForExit(), 0) << tool->output();
    // Racing ahead, the tool's clock would have run through thousands of watch intervals by the
    // time the notice came; following real time, it has moved on by as long as the test took.
    auto quit = tool->waitForRecord("quit");
    ASSERT_TRUE(quit) << tool->output();
    EXPECT_LT((*quit)["t"].doubleValue(), 60) << tool->output();
}

TEST_F(ZorvoToolProcessTest, WithoutARootTheMachineLastsInTheUsersDataFolder) {
    const std::string data = rootFolder() + "/data";
    const std::string lasting = data + "/ZorvoTool/machine";
    std::string scenario = writeScenario(scenarioText("virtual", false, "", kTimelineOfTenSeconds));
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        std::filesystem::remove(recordFile());
        ToolProcess tool({{"ZORVO_SCENARIO", scenario}, {"ZORVO_ROOT", ""}, {"XDG_DATA_HOME", data}, {"ZORVO_RECORD", recordFile()},
                          {"DBUS_SESSION_BUS_ADDRESS", ""}});
        ASSERT_TRUE(tool.started());
        EXPECT_EQ(tool.waitForExit(), 0) << tool.output();
        auto machine = tool.waitForRecord("machine");
        ASSERT_TRUE(machine) << tool.output();
        EXPECT_EQ((*machine)["root"], mac::Value(lasting));
    }
    // One folder for both runs, with the stand-in programs linked in.
    EXPECT_TRUE(std::filesystem::equivalent(lasting + "/usr/bin/open", mac::test::BuildFolder() + "/tools/open"));
}

TEST_F(ZorvoToolProcessTest, SettingsChangedNoticeReadsTheSuiteOnDisk) {
    REQUIRE_BUS();
    auto tool = start(writeScenario(scenarioText("real", true, R"({"allWindowHotKey": {"keyCode": 48, "modifierFlags": 524288}})")),
                      bus_->address());
    auto loaded = tool->waitForRecord("settings");
    ASSERT_TRUE(loaded) << tool->output();
    EXPECT_EQ((*loaded)["stored"], mac::Value(true));
    EXPECT_EQ(hotKeyOf(loaded), std::make_pair(std::int64_t{48}, std::int64_t{0x80000}));
    ASSERT_TRUE(tool->waitForRecord("launched")) << tool->output();

    // The preferences application stores a new hot key, then a "config" that is not a dictionary.
    ASSERT_TRUE(mac::PropertyList::writeFile(
        mac::Dictionary{{"config", mac::Dictionary{{"allWindowHotKey", mac::Dictionary{{"keyCode", 49}, {"modifierFlags", 0x100000}}}}}},
        suiteFile()));
    ASSERT_TRUE(test::PostFromAnotherProcess(bus_->address(), NSNotificationNamePreferencesConfigChanged_Zorvo));
    auto changed = tool->waitForRecord("settingsChanged");
    ASSERT_TRUE(changed) << tool->output();
    EXPECT_EQ((*changed)["stored"], mac::Value(true));
    EXPECT_EQ(hotKeyOf(changed), std::make_pair(std::int64_t{49}, std::int64_t{0x100000}));

    ASSERT_TRUE(mac::PropertyList::writeFile(mac::Dictionary{{"config", "not a dictionary"}}, suiteFile()));
    ASSERT_TRUE(test::PostFromAnotherProcess(bus_->address(), NSNotificationNamePreferencesConfigChanged_Zorvo));
    auto kept = tool->waitForRecord("settingsChanged", 2);
    ASSERT_TRUE(kept) << tool->output();
    EXPECT_EQ((*kept)["stored"], mac::Value(false));
    ASSERT_TRUE(test::PostFromAnotherProcess(bus_->address(), NSNotificationNameHotkeyChanged_Zorvo));
    // The settings still hold the hot key of the first change.
    EXPECT_EQ(hotKeyOf(tool->waitForRecord("hotKeyChanged")), std::make_pair(std::int64_t{49}, std::int64_t{0x100000})) << tool->output();

    ASSERT_TRUE(test::PostFromAnotherProcess(bus_->address(), NSNotificationNameTellToolAppQuit_Zorvo));
    EXPECT_EQ(tool->waitForExit(), 0) << tool->output();
}

TEST_F(ZorvoToolProcessTest, TheHotKeyPressReachesItsActionAndTheHotKeyNoticeReplacesIt) {
    // Control-Tab in force, pressed; the preferences store Command-` and say so, but the old one stays
    // until the hot-key notice; then only the new one acts. The watch ends the run after the main
    // application quits.
    const std::string group = kZorvoGroupName;
    std::string timeline = R"(, "timeline": [
        {"at": 1, "type": "keyDown", "keyCode": 48, "modifierFlags": 262144},
        {"at": 1.5, "type": "storeDefaults", "domain": ")" + group + R"(",
         "values": {"config": {"allWindowHotKey": {"keyCode": 50, "modifierFlags": 1048576}}}},
        {"at": 1.5, "type": "postDistributedNotification", "name": ")" + NSNotificationNamePreferencesConfigChanged_Zorvo + R"("},
        {"at": 2, "type": "keyDown", "keyCode": 48, "modifierFlags": 262144},
        {"at": 2.5, "type": "postDistributedNotification", "name": ")" + NSNotificationNameHotkeyChanged_Zorvo + R"("},
        {"at": 3, "type": "keyDown", "keyCode": 48, "modifierFlags": 262144},
        {"at": 3.5, "type": "keyDown", "keyCode": 50, "modifierFlags": 1048576},
        {"at": 4, "type": "quitApp", "bundleIdentifier": "cn.mirelon.Zorvo"}])";
    auto tool = start(writeScenario(scenarioText("virtual", true, R"({"allWindowHotKey": {"keyCode": 48, "modifierFlags": 262144}})", timeline)));
    EXPECT_EQ(tool->waitForExit(), 0) << tool->output();

    std::vector<std::pair<double, std::pair<std::int64_t, std::int64_t>>> pressed, registered;
    for (const auto& record : tool->records()) {
        std::optional<mac::Dictionary> fields = record;
        if (record["event"] == mac::Value("hotKeyPressed")) pressed.push_back({record["t"].doubleValue(), hotKeyOf(fields)});
        if (record["event"] == mac::Value("hotKeyRegistered") && record["registered"].boolValue())
            registered.push_back({record["t"].doubleValue(), hotKeyOf(fields)});
    }
    using Pressed = std::vector<std::pair<double, std::pair<std::int64_t, std::int64_t>>>;
    EXPECT_EQ(registered, (Pressed{{0, {48, 0x40000}}, {2.5, {50, 0x100000}}})) << tool->output();
    EXPECT_EQ(pressed, (Pressed{{1, {48, 0x40000}}, {2, {48, 0x40000}}, {3.5, {50, 0x100000}}})) << tool->output();
    auto quit = tool->waitForRecord("quit");
    ASSERT_TRUE(quit) << tool->output();
    EXPECT_EQ((*quit)["reason"], mac::Value("mainAppQuit"));
}

TEST_F(ZorvoToolProcessTest, ASettingsDictionaryOfAnyShapeNeverStopsTheTool) {
    const std::vector<std::string> configs = {
        R"("text")",
        "[1, 2, 3]",
        "3.5",
        "false",
        "{}",
        R"({"allWindowHotKey": "option-tab", "languageType": 300, "desktopWindowSizeScale": "big", "blacklist": 4})",
        R"({"allWindowHotKey": {"keyCode": -1, "modifierFlags": "x"}, "blacklist": [1, {"bundleId": 2}, []]})",
        R"({"allWindowHotKey": {"keyCode": 70000, "modifierFlags": 18446744073}, "windowDisplayMode": -3})",
    };
    for (const auto& config : configs) {
        SCOPED_TRACE(config);
        std::filesystem::remove(suiteFile());
        auto tool = start(writeScenario(scenarioText("virtual", false, config, kTimelineOfTenSeconds)));
        EXPECT_EQ(tool->waitForExit(), 0) << tool->output();
        auto quit = tool->waitForRecord("quit");
        ASSERT_TRUE(quit) << tool->output();
        EXPECT_EQ((*quit)["reason"], mac::Value("mainAppQuit"));
        EXPECT_EQ((*quit)["t"].doubleValue(), 5.0);
    }
}

TEST_F(ZorvoToolProcessTest, ThousandsOfUnusableBookmarksAndADeepOneDoNotHoldUpTheStart) {
    // 6,000 bookmarks that cannot be resolved, a folder 100,000 levels deep and a key that names no
    // folder, both with values that are no bookmarks: the tool drops the first, keeps the others.
    mac::Dictionary bookmarks;
    for (int i = 0; i < 6000; ++i) bookmarks.set("file:///Volumes/G" + std::to_string(i) + "/", mac::Data{'n', 'o'});
    std::string deep = "file://";
    for (int i = 0; i < 100000; ++i) deep += "/a";
    deep += "/";
    bookmarks.set(deep, "not data");
    bookmarks.set("Documents", "not data");
    const std::string defaults = host("/Users/tester/Library/Preferences/cn.mirelon.ZorvoTool.plist");
    ASSERT_TRUE(mac::PropertyList::writeFile(mac::Dictionary{{"KZBookmarkDatas", bookmarks}}, defaults, mac::PropertyList::Format::binary));

    auto tool = start(writeScenario(scenarioText("virtual", false, "", kTimelineOfTenSeconds)));
    EXPECT_TRUE(tool->waitForRecord("launched", 1, 20)) << "not started within 20 s";
    EXPECT_EQ(tool->waitForExit(), 0);
    auto stored = mac::PropertyList::readFile(defaults);
    ASSERT_TRUE(stored && stored->dictionary());
    const mac::Dictionary* kept = (*stored->dictionary())["KZBookmarkDatas"].dictionary();
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, (mac::Dictionary{{deep, "not data"}, {"Documents", "not data"}}));
}

TEST_F(ZorvoToolProcessTest, AMissingADamagedAndAnUnreadableSettingsFileSayDifferentThings) {
    const std::string suite = "/Users/tester/Library/Group Containers/" + std::string(kZorvoGroupName) + "/Library/Preferences/" +
                              kZorvoGroupName + ".plist";
    std::string deep = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>config</key>";
    for (int i = 0; i < 200000; ++i) deep += "<array>";
    for (int i = 0; i < 200000; ++i) deep += "</array>";
    deep += "</dict></plist>";
    struct Case {
        const char* what;
        std::optional<std::string> contents;  // of the suite file; absent: no file
        const char* file;                     // the record's word
        std::string line;
    };
    const std::vector<Case> cases = {
        {"no file", std::nullopt, "missing", "settings: the defaults (no settings file): "},
        {"a damaged file", std::string("{{{ not a property list"), "damaged", "settings: the defaults (the settings file " + suite + " cannot be read): "},
        // Used to crash the tool at launch.
        {"a file nested 200000 deep", deep, "damaged", "settings: the defaults (the settings file " + suite + " cannot be read): "},
        {"a file without settings", std::string("<plist version=\"1.0\"><dict/></plist>"), "read",
         "settings: the defaults (no settings dictionary stored): "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(host("/Users/tester/Library/Group Containers"));
        if (c.contents) {
            std::filesystem::create_directories(std::filesystem::path(suiteFile()).parent_path());
            std::ofstream(suiteFile()) << *c.contents;
        }
        auto tool = start(writeScenario(scenarioText("virtual", false, "", kTimelineOfTenSeconds)));
        EXPECT_EQ(tool->waitForExit(), 0) << tool->output();
        auto settings = tool->waitForRecord("settings");
        ASSERT_TRUE(settings) << tool->output();
        EXPECT_EQ((*settings)["file"], mac::Value(c.file));
        EXPECT_NE(tool->output().find(c.line), std::string::npos) << tool->output();
        if (c.contents) {
            EXPECT_EQ(mac::ReadHostFile(suiteFile()), c.contents) << "read, never replaced";
        }
    }
}

TEST_F(ZorvoToolProcessTest, LosingTheBusLeavesTheToolRunningAndItHearsAgainWhenTheBusIsBack) {
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no session bus (DBUS_SESSION_BUS_ADDRESS unset)";
    const std::string socket = rootFolder() + "/bus";
    auto bus = std::make_unique<test::PrivateBus>(socket);
    ASSERT_FALSE(bus->address().empty());
    auto tool = start(writeScenario(scenarioText("real", true, "")), bus->address());
    ASSERT_TRUE(tool->waitForRecord("launched")) << tool->output();

    bus->stop();
    ASSERT_TRUE(tool->waitForOutput("ZorvoTool: lost the session bus at " + bus->address() + ": notices stay inside this process until it is back"))
        << tool->output();
    // The bus that comes back is another server at the same place: its address names a new identity.
    const std::string address = bus->address();
    bus = std::make_unique<test::PrivateBus>(socket);
    ASSERT_NE(bus->address(), address);
    ASSERT_TRUE(tool->waitForOutput("ZorvoTool: connected to the session bus at " + address + " again")) << tool->output();
    ASSERT_TRUE(test::PostFromAnotherProcess(bus->address(), NSNotificationNameTellToolAppQuit_Zorvo));
    EXPECT_EQ(tool->waitForExit(), 0) << tool->output();
}

TEST_F(ZorvoToolProcessTest, AMissingOrBadScenarioGivesOneLineAndAFailingStatus) {
    struct Case {
        const char* what;
        std::string file;
        std::string contents;  // written when not empty
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"missing", rootFolder() + "/none.json", "", "ZorvoTool: scenario " + rootFolder() + "/none.json: cannot be read"},
        {"not JSON", rootFolder() + "/bad.json", "{\"time\": ", "ZorvoTool: scenario " + rootFolder() + "/bad.json: not valid JSON"},
        {"a field of the wrong type", rootFolder() + "/typed.json", R"({"applications": [{"name": "A", "windows": 3}]})",
         "ZorvoTool: scenario " + rootFolder() + "/typed.json: applications[0].windows must be a list, not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.contents.empty()) std::ofstream(c.file) << c.contents;
        auto tool = start(c.file);
        EXPECT_EQ(tool->waitForExit(), 2);
        ASSERT_EQ(tool->lines().size(), 1u) << tool->output();
        EXPECT_EQ(tool->lines()[0].rfind(c.expected, 0), 0u) << tool->output();
    }
}

struct StoredLanguageCase {
    int languageType;
    mac::Value expected;  // "AppleLanguages" afterwards; ["de"] is stored before
};

void PrintTo(const StoredLanguageCase& c, std::ostream* out) { *out << "languageType " << c.languageType; }

class ZorvoToolLanguageTest : public ZorvoToolProcessTest, public testing::WithParamInterface<StoredLanguageCase> {};

TEST_P(ZorvoToolLanguageTest, LanguageChangedStoresTheOverrideAndStartsANewInstance) {
    REQUIRE_BUS();
    std::string seed = R"(, "preferences": {"cn.mirelon.ZorvoTool": {"AppleLanguages": ["de"]}})";
    std::string config = R"({"languageType": )" + std::to_string(GetParam().languageType) + "}";
    auto tool = start(writeScenario(scenarioText("real", true, config, seed)), bus_->address());
    ASSERT_TRUE(tool->waitForRecord("launched")) << tool->output();
    ASSERT_TRUE(test::PostFromAnotherProcess(bus_->address(), NSNotificationNameLanguageChanged_Zorvo));
    EXPECT_EQ(tool->waitForExit(), 0) << tool->output();
    auto quit = tool->waitForRecord("quit");
    ASSERT_TRUE(quit) << tool->output();
    EXPECT_EQ((*quit)["reason"], mac::Value("relaunch"));
    EXPECT_EQ(appleLanguages(), GetParam().expected) << appleLanguages().description();

    // "/usr/bin/open -n" started the bundle again; the new instance shares the root and keeps what
    // the first one stored.
    EXPECT_TRUE(runUntil([&] { return !test::ToolInstancesWithRoot(rootFolder()).empty(); }));
    // Asked until it has gone: it may not be listening yet when it first shows up.
    EXPECT_TRUE(runUntil([&] {
        if (test::ToolInstancesWithRoot(rootFolder()).empty()) return true;
        test::PostFromAnotherProcess(bus_->address(), NSNotificationNameTellToolAppQuit_Zorvo);
        return false;
    }, 20));
    for (pid_t pid : test::ToolInstancesWithRoot(rootFolder())) kill(pid, SIGKILL);
    EXPECT_EQ(appleLanguages(), GetParam().expected) << appleLanguages().description();
}

INSTANTIATE_TEST_SUITE_P(Languages, ZorvoToolLanguageTest,
                         testing::Values(StoredLanguageCase{6, mac::Array{"fr"}}, StoredLanguageCase{0, mac::Value()}),
                         [](const auto& info) { return "languageType" + std::to_string(info.param.languageType); });

}  // namespace
}  // namespace zorvo
