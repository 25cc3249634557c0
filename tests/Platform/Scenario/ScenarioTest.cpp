/*
 * Checks how a scenario is read, applied and played. Scenario::parse and Scenario::load turn JSON
 * into a Scenario, or into a one-line error that names the offending field by its path. apply
 * writes the scenario's applications, windows, preferences, group containers, permissions, hot
 * keys and panel answers into the machine and its root folder, and these tests read the results
 * back through host(). scheduleTimeline places the timeline's events on the main loop at their
 * times, reports each to a callback and then calls an optional completion. runFor advances the
 * test's clock so those times can be checked.
 */
#include "Scenario/Scenario.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>

#include "AppKit/NSEvent.h"
#include "Dispatch/Clock.h"
#include "Foundation/NSDistributedNotificationCenter.h"
#include "Foundation/NSUserDefaults.h"
#include "Foundation/PropertyList.h"
#include "Sim/FilePanels.h"
#include "Sim/HotKeyTable.h"
#include "Sim/PNGImage.h"
#include "Sim/Permissions.h"
#include "Sim/SystemProcesses.h"
#include "Testing/MachineTest.h"

namespace mac::sim {
namespace {

// A premultiplied word as plain 8-bit channels.
std::array<int, 4> RGBA8Of(std::uint32_t word) {
    int a = int(word >> 24);
    // Undoes the premultiplication, rounding to nearest: for a = 128 and v = 128, (128·255 + 64) /
    // 128 = 255. A zero alpha gives 0 instead of dividing by zero.
    auto un = [a](std::uint32_t v) { return a ? int((v * 255 + a / 2) / a) : 0; };
    return {un((word >> 16) & 0xff), un((word >> 8) & 0xff), un(word & 0xff), a};
}

class ScenarioTest : public test::MachineTest {
protected:
    // A parse failure is recorded as a failed expectation, and the built-in scenario stands in so
    // that the rest of the test can still run.
    Scenario parsed(const std::string& text) {
        auto scenario = Scenario::parse(text);
        EXPECT_TRUE(scenario) << scenario.error();
        return scenario ? *scenario : Scenario::builtIn();
    }
    // Returns the first process with that bundle identifier, or null when none is running.
    ProcessRef running(const std::string& bundleIdentifier) {
        for (const auto& p : machine().processes())
            if (p->bundleIdentifier == bundleIdentifier) return p;
        return nullptr;
    }
};

TEST_F(ScenarioTest, DefaultScenarioRunsTheMainApplicationBesideOthersAndEndsWithItQuitting) {
    Scenario scenario = Scenario::builtIn();
    scenario.apply(machine());

    auto main = running("cn.mirelon.Zorvo");
    ASSERT_TRUE(main);
    EXPECT_EQ(main->bundlePath, "/Applications/Zorvo.app");
    auto safari = running("com.apple.Safari");
    ASSERT_TRUE(safari);
    // The default scenario puts another application in front, not the main one, and gives it two
    // of the five or more windows.
    EXPECT_EQ(machine().frontmostProcess(), safari->pid);
    EXPECT_EQ(machine().windows(safari->pid).size(), 2u);
    EXPECT_GE(machine().windows().size(), 5u);
    EXPECT_EQ(machine().screens().size(), 2u);
    EXPECT_TRUE(machine().osVersion().atLeast(15, 3));
    EXPECT_EQ(machine().consoleUser(), "user");

    // Installed applications are written to the root folder as bundles whose Info.plist carries
    // the bundle identifier.
    auto info = PropertyList::readFile(host("/Applications/Safari.app/Contents/Info.plist"));
    ASSERT_TRUE(info && info->isDictionary());
    EXPECT_EQ((*info->dictionary())["CFBundleIdentifier"], Value("com.apple.Safari"));

    const std::string group = "H2RVT9NB5W.group.cn.mirelon.Zorvo";
    auto suite = PropertyList::readFile(host("/Users/user/Library/Group Containers/" + group + "/Library/Preferences/" + group + ".plist"));
    ASSERT_TRUE(suite && suite->isDictionary());
    // The group container's suite holds a "config" dictionary, and its hot key entry must come
    // through with key code 48.
    const Value& hotKey = (*(*suite->dictionary())["config"].dictionary())["allWindowHotKey"];
    ASSERT_TRUE(hotKey.isDictionary());
    EXPECT_EQ((*hotKey.dictionary())["keyCode"].exactly<std::uint16_t>(), 48);

    ASSERT_FALSE(scenario.timeline().empty());
    // The built-in timeline ends with the main application quitting.
    const ScenarioEvent& last = scenario.timeline().back();
    EXPECT_EQ(last.type, ScenarioEvent::Type::quitApp);
    EXPECT_EQ(last.target, "cn.mirelon.Zorvo");
}

// Every case must fail to parse. Its error must contain the expected text and must be exactly one
// line.
TEST_F(ScenarioTest, BadInputGivesOneLineNamingTheField) {
    struct Case {
        const char* json;
        const char* expected;  // part of the error text
    };
    // Expected texts are substrings, so cases such as "must be one of" leave the list of allowed
    // values free. Field paths combine dotted keys and [index], as in
    // applications[0].windows[0].title. 18446744073709551615 is 2^64 − 1, which is beyond what the
    // error says a property-list integer holds.
    const std::vector<Case> cases = {
        {"{\"name\": ", "not valid JSON"},
        {"[1, 2]", "the scenario must be an object, not a list"},
        {R"({"time": "fast"})", "time must be \"virtual\" or \"real\""},
        {R"({"os": "fifteen"})", "os must be a version"},
        {R"({"os": 15})", "os must be text, not a number"},
        {R"({"darkMode": "yes"})", "darkMode must be a truth value, not text"},
        {R"({"screens": []})", "screens must list at least one screen"},
        {R"({"screens": [{"frame": [0, 0, 10]}]})", "screens[0].frame must be a list of four numbers"},
        {R"({"applications": {}})", "applications must be a list, not an object"},
        {R"({"applications": [{"bundleIdentifier": "a.b"}]})", "applications[0].name is missing"},
        {R"({"applications": [{"name": "A", "path": "Apps/A.app"}]})", "applications[0].path must be an absolute path"},
        {R"({"applications": [{"name": "A", "activationPolicy": "hidden"}]})", "applications[0].activationPolicy must be"},
        {R"({"applications": [{"name": "A", "windows": [{"title": 3}]}]})", "applications[0].windows[0].title must be text"},
        {R"({"applications": [{"name": "A", "windows": [{"number": -2}]}]})", "applications[0].windows[0].number must be a whole number"},
        {R"({"appGroups": {"g": {"config": {"a": [1, null]}}}})", "appGroups.g.config.a[1] is null"},
        {R"({"appGroups": {"g": {"n": 18446744073709551615}}})", "appGroups.g.n is larger than a property-list integer can hold"},
        {R"({"appGroups": {"g": 5}})", "appGroups.g must be an object, not a number"},
        {R"({"preferences": {"../x": {}}})", "preferences has a domain name that is empty, \".\" or \"..\", or holds \"/\""},
        {R"({"timeline": [{"at": -1, "type": "keyDown"}]})", "timeline[0].at must be a number of at least 0"},
        {R"({"timeline": [{"at": 1, "type": "wave"}]})", "timeline[0].type must be one of"},
        {R"({"timeline": [{"type": "keyDown", "keyCode": 70000}]})", "timeline[0].keyCode must be a whole number from 0 to 65535"},
        {R"({"timeline": [{"type": "quitApp"}]})", "timeline[0].bundleIdentifier is missing"},
        {R"({"timeline": [{"type": "postDistributedNotification", "name": 7}]})", "timeline[0].name must be text"},
        {R"({"timeline": [{"type": "darkMode", "dark": "on"}]})", "timeline[0].dark must be a truth value"},
        {R"({"permissions": ["accessibility"]})", "permissions must be an object, not a list"},
        {R"({"permissions": {"camera": true}})", "permissions has an unknown permission \"camera\" (known: accessibility, screenRecording, fullDiskAccess)"},
        {R"({"permissions": {"screenRecording": 1}})", "permissions.screenRecording must be a truth value, not a number"},
        {R"({"timeline": [{"type": "grantPermission"}]})", "timeline[0].permission is missing"},
        {R"({"timeline": [{"type": "revokePermission", "permission": "Accessibility"}]})", "timeline[0].permission must name a permission"},
        {R"({"applications": [{"name": "A", "windows": [{"level": 1.5}]}]})", "applications[0].windows[0].level must be a whole number"},
        {R"({"applications": [{"name": "A", "windows": [{"picture": "photo"}]}]})", "applications[0].windows[0].picture must be \"title\""},
        {R"({"applications": [{"name": "A", "windows": [{"picture": {"color": "#12345"}}]}]})", "picture.color must be \"#RRGGBB\""},
        {R"({"applications": [{"name": "A", "windows": [{"picture": {}}]}]})", "picture must name either a color or a file"},
        {R"({"applications": [{"name": "A", "windows": [{"picture": 4}]}]})", "picture must be \"title\", \"none\" or an object"},
        {R"({"timeline": [{"type": "storeDefaults", "values": {}}]})", "timeline[0].domain is missing"},
        {R"({"timeline": [{"type": "storeDefaults", "domain": "d"}]})", "timeline[0].values is missing"},
        {R"({"timeline": [{"type": "storeDefaults", "domain": "d", "values": [1]}]})", "timeline[0].values must be an object, not a list"},
        {R"({"timeline": [{"type": "storeDefaults", "domain": "d", "values": {"a": null}}]})", "timeline[0].values.a is null"},
        {R"({"permissions": true})", "permissions must be an object, not a truth value"},
        {R"({"permissions": {"camera": true}})", "permissions has an unknown permission \"camera\""},
        {R"({"permissions": {"accessibility": 1}})", "permissions.accessibility must be a truth value"},
        {R"({"takenHotKeys": [{"modifierFlags": 1048576}]})", "takenHotKeys[0].keyCode is missing"},
        {R"({"takenHotKeys": [{"keyCode": 49, "enabled": "no"}]})", "takenHotKeys[0].enabled must be a truth value"},
        {R"({"panelAnswers": [{}]})", "panelAnswers[0] must hold exactly one of choose, confirm, cancel, pressAccessoryButton"},
        {R"({"panelAnswers": [{"choose": "/a", "cancel": true}]})", "panelAnswers[0] must hold exactly one of"},
        {R"({"panelAnswers": [{"choose": "Volumes"}]})", "panelAnswers[0].choose must be an absolute path"},
        {R"({"panelAnswers": [{"cancel": false}]})", "panelAnswers[0].cancel must be true"},
        {R"({"panelAnswers": [{"confirm": 1}]})", "panelAnswers[0].confirm must be true"},
        {R"({"panelAnswers": [{"pressAccessoryButton": -1}]})", "panelAnswers[0].pressAccessoryButton must be a whole number"},
        {R"({"panelAnswers": [{"press": 0}]})", "panelAnswers[0] must hold exactly one of"},
        {R"({"applications": [{"name": "A", "onQuit": "sulks"}]})", "applications[0].onQuit must be \"quits\", \"refuses\" or \"asksAndStays\""},
        {R"({"applications": [{"name": "A", "executable": "bin/a"}]})", "applications[0].executable must be an absolute path"},
        {R"({"applications": [{"name": "A", "finishedLaunching": 1}]})", "applications[0].finishedLaunching must be a truth value"},
        {R"({"applications": [{"name": "A", "icon": {"color": "red"}}]})", "applications[0].icon.color must be \"#RRGGBB\""},
        {R"({"systemProcesses": "yes"})", "systemProcesses must be a truth value"},
        {R"({"timeline": [{"type": "launchApp", "bundleIdentifier": "x.y"}]})", "timeline[0].bundleIdentifier names no application of the scenario"},
        {R"({"timeline": [{"type": "hideApp"}]})", "timeline[0].bundleIdentifier is missing"},
        {R"({"timeline": [{"type": "launchApp", "bundleIdentifier": "x.y", "finished": "no"}]})", "timeline[0].finished must be a truth value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto parsed = Scenario::parse(c.json);
        EXPECT_FALSE(parsed);
        // Printing the full error on failure shows which wording changed.
        EXPECT_NE(parsed.error().find(c.expected), std::string::npos) << parsed.error();
        // An error must be a single line, so a search for a newline must find none.
        EXPECT_EQ(parsed.error().find('\n'), std::string::npos);
    }
}

// Each case would place a file or folder outside the machine's root folder. Parsing must refuse
// it, so apply never sees such a path.
TEST_F(ScenarioTest, NothingOfAScenarioCanLeadOutsideTheMachineRoot) {
    struct Case {
        std::string json;
        const char* expected;  // part of the one line
    };
    // Covered here: user names with "..", "/" or NUL; application paths with "..", NUL or a place
    // outside the installed-application folder; and domain names that are ".." or hold NUL. A name
    // with "/" fails as a path, because an application without a path gets one made from its name.
    const std::vector<Case> cases = {
        {R"({"consoleUser": ".."})", "consoleUser must be a user name"},
        {R"({"consoleUser": "../../../tmp/escape"})", "consoleUser must be a user name"},
        {R"({"consoleUser": "a\u0000b"})", "consoleUser must be a user name without \"/\", NUL characters, \".\" or \"..\", not \"a\\0b\""},
        {R"({"applications": [{"name": "E", "path": "/Applications/../../tmp/E.app"}]})", "applications[0].path must be an absolute path without"},
        {R"({"applications": [{"name": "../../tmp/E"}]})", "applications[0].path must be an absolute path without"},
        {R"({"applications": [{"name": "E", "path": "/Applications/E\u0000.app"}]})", "applications[0].path must be an absolute path without"},
        {R"({"applications": [{"name": "E", "path": "/tmp/E.app"}]})", "applications[0].path of an installed application must lie in"},
        {R"({"preferences": {"..": {}}})", "preferences has a domain name that is empty, \".\" or \"..\""},
        {R"({"appGroups": {"group.a\u0000b": {}}})", "appGroups has a domain name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto parsed = Scenario::parse(c.json);
        ASSERT_FALSE(parsed);
        EXPECT_NE(parsed.error().find(c.expected), std::string::npos) << parsed.error();
        EXPECT_EQ(parsed.error().find('\n'), std::string::npos);
    }
    // Only named, never written, a running application's path may lie anywhere.
    EXPECT_TRUE(Scenario::parse(R"({"applications": [{"name": "E", "path": "/opt/E.app", "installed": false}]})"));
}

TEST_F(ScenarioTest, NestingDeeperThanStoredValuesMayIsRefusedInOneLine) {
    // Only the lists inside "k" grow. For a depth of 5 the text is {"preferences": {"d": {"k":
    // [[]]}}}, with two brackets on each side.
    auto nested = [](std::size_t depth) {
        // The document, "preferences" and the domain are three levels; the rest are lists.
        return R"({"preferences": {"d": {"k": )" + std::string(depth - 3, '[') + std::string(depth - 3, ']') + "}}}";
    };
    // The deepest nesting a stored value allows must still parse.
    EXPECT_TRUE(Scenario::parse(nested(Value::kMaxNestingDepth)));
    // One level past the limit, and a far deeper document, both get the same fixed one-line error.
    for (std::size_t depth : {Value::kMaxNestingDepth + 1, std::size_t{200000}}) {
        SCOPED_TRACE(depth);
        auto parsed = Scenario::parse(nested(depth));
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.error(), "nested deeper than 256 levels");
    }
}

TEST_F(ScenarioTest, LoadNamesTheFileThatIsMissingOrNotAFile) {
    // Load errors begin with "scenario", then the file's path, then a colon before the reason.
    auto missing = Scenario::load(rootFolder() + "/nothing.json");
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.error(), "scenario " + rootFolder() + "/nothing.json: cannot be read");
    // A folder is told apart from a missing file.
    auto folder = Scenario::load(rootFolder());
    EXPECT_FALSE(folder);
    EXPECT_NE(folder.error().find("is a folder"), std::string::npos);

    std::string file = rootFolder() + "/broken.json";
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // load reads it.
    std::ofstream(file) << R"({"applications": [{"name": 1}]})";
    auto broken = Scenario::load(file);
    EXPECT_FALSE(broken);
    // Field errors from a file keep the same path-style wording as parse, behind the file prefix.
    EXPECT_EQ(broken.error(), "scenario " + file + ": applications[0].name must be text, not a number");
}

// "running": false leaves an application installed but not started, and "installed": false starts
// it without writing its bundle. The Ghost window, numbered 900, belongs to Ghost's process and
// goes away when that process ends.
TEST_F(ScenarioTest, ApplicationsAreInstalledRunningOrBothAndTheirWindowsGoWithThem) {
    Scenario scenario = parsed(R"({
      "applications": [
        {"bundleIdentifier": "com.example.Helper", "name": "Helper", "activationPolicy": "accessory", "running": false},
        {"bundleIdentifier": "com.example.Ghost", "name": "Ghost", "path": "/opt/Ghost.app", "installed": false,
         "windows": [{"title": "Boo", "frame": [1, 2, 3, 4], "minimized": true, "fullScreen": true, "number": 900}]}
      ]})");
    scenario.apply(machine());

    EXPECT_FALSE(running("com.example.Helper"));
    auto info = PropertyList::readFile(host("/Applications/Helper.app/Contents/Info.plist"));
    ASSERT_TRUE(info && info->isDictionary());
    // The accessory activation policy shows in the written Info.plist as LSUIElement true.
    EXPECT_EQ((*info->dictionary())["LSUIElement"], Value(true));

    auto ghost = running("com.example.Ghost");
    ASSERT_TRUE(ghost);
    EXPECT_FALSE(std::filesystem::exists(host("/opt/Ghost.app")));
    auto window = machine().window(900);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->ownerPid, ghost->pid);
    EXPECT_EQ(window->title, "Boo");
    EXPECT_EQ(window->frame, CGRect::make(1, 2, 3, 4));
    EXPECT_TRUE(window->minimized && window->fullScreen);

    machine().terminateProcess(ghost->pid);
    EXPECT_FALSE(machine().window(900));
}

// Preferences and group values are written exactly as given, even where another part of the
// program would expect a dictionary. apply then leaves any plist file that already exists
// untouched.
TEST_F(ScenarioTest, SeedsAreWrittenAsTheyAreWhateverTheirShapeButNeverOverStoredData) {
    Scenario scenario = parsed(R"({
      "consoleUser": "ann",
      "preferences": {"cn.mirelon.ZorvoTool": {"AppleLanguages": ["de"]}},
      "appGroups": {"group.test": {"config": "not a dictionary", "n": 3}}
    })");
    scenario.apply(machine());

    // Paths follow the scenario's console user, here "ann", under /Users.
    auto prefs = PropertyList::readFile(host("/Users/ann/Library/Preferences/cn.mirelon.ZorvoTool.plist"));
    ASSERT_TRUE(prefs && prefs->isDictionary());
    EXPECT_EQ((*prefs->dictionary())["AppleLanguages"], Value(Array{"de"}));
    auto suite = PropertyList::readFile(host("/Users/ann/Library/Group Containers/group.test/Library/Preferences/group.test.plist"));
    ASSERT_TRUE(suite && suite->isDictionary());
    EXPECT_EQ((*suite->dictionary())["config"], Value("not a dictionary"));
    EXPECT_EQ((*suite->dictionary())["n"].exactly<int>(), 3);

    // A second boot on the same root keeps what the first run stored.
    ASSERT_TRUE(PropertyList::writeFile(Dictionary{{"AppleLanguages", Array{"fr"}}},
                                        host("/Users/ann/Library/Preferences/cn.mirelon.ZorvoTool.plist")));
    // The second apply must keep the value stored between runs, "fr", instead of writing back the
    // seed "de".
    scenario.apply(machine());
    prefs = PropertyList::readFile(host("/Users/ann/Library/Preferences/cn.mirelon.ZorvoTool.plist"));
    ASSERT_TRUE(prefs && prefs->isDictionary());
    EXPECT_EQ((*prefs->dictionary())["AppleLanguages"], Value(Array{"fr"}));
}

TEST_F(ScenarioTest, TimelinePostsDistributedNotificationsAsASiblingApplicationDoes) {
    // Delivered inside this process: the test stays off any shared bus.
    machine().setEnvironmentValue("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    Scenario scenario = parsed(R"({"timeline": [{"at": 1, "type": "postDistributedNotification", "name": "NoticeFromScenario"}]})");
    std::vector<std::string> received;
    auto token = NSDistributedNotificationCenter::defaultCenter()->addObserverForName(
        "NoticeFromScenario", nullptr, nullptr, [&](const std::shared_ptr<NSNotification>& n) { received.push_back(n->name()); });
    // A null callback is accepted when only the effect of the events matters.
    scenario.scheduleTimeline(nullptr);
    // The event at 1 has not fired by 0.9, so nothing is received yet.
    runFor(0.9);
    EXPECT_TRUE(received.empty());
    runFor(0.2);
    // Delivery can come after the event's tick, so the test waits for it rather than expecting it
    // at 1.1 exactly.
    EXPECT_TRUE(runUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received, std::vector<std::string>{"NoticeFromScenario"});
}

// 1048576 is the Command flag and 1179648 is Command with Shift, as the holder queries below
// confirm. A hot key without an owner belongs to "system" and is enabled. The panel answers queue
// in the order they are listed.
TEST_F(ScenarioTest, PermissionsTakenHotKeysAndPanelAnswersReachTheMachine) {
    parsed(R"({"permissions": {"accessibility": true},
               "takenHotKeys": [{"keyCode": 49, "modifierFlags": 1048576}, {"keyCode": 0, "modifierFlags": 1179648, "owner": "com.example.Clip", "enabled": false}],
               "panelAnswers": [{"choose": "/Volumes"}, {"pressAccessoryButton": 1}, {"confirm": true}, {"cancel": true}]})")
        .apply(machine());
    EXPECT_TRUE(Permissions::shared().isGranted(Permissions::Kind::accessibility));
    auto taken = HotKeyTable::shared().taken();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].owner, "system");
    EXPECT_TRUE(taken[0].enabled);
    EXPECT_EQ(taken[1].owner, "com.example.Clip");
    EXPECT_FALSE(taken[1].enabled);
    EXPECT_EQ(HotKeyTable::shared().holder(49, NSEventModifierFlagCommand, 0), std::optional<std::string>("system"));
    // A disabled hot key is listed as taken, but it has no holder.
    EXPECT_FALSE(HotKeyTable::shared().holder(0, NSEventModifierFlagCommand | NSEventModifierFlagShift, 0));
    std::vector<std::string> answers;
    while (auto answer = FilePanels::shared().takeAnswer()) answers.push_back(answer->description());
    EXPECT_EQ(answers, (std::vector<std::string>{"choose /Volumes", "press accessory button 1", "confirm", "cancel"}));
}

// A storeDefaults event replaces the keys it names in the domain's plist and keeps the others. For
// a domain with no file yet, it creates one.
TEST_F(ScenarioTest, TimelineStoresDefaultsAsASiblingApplicationDoes) {
    const std::string group = "H2RVT9NB5W.group.cn.mirelon.Zorvo";
    Scenario scenario = parsed(R"({"appGroups": {")" + group + R"(": {"config": {"languageType": 1}, "other": "kept"}},
        "timeline": [{"at": 1, "type": "storeDefaults", "domain": ")" + group + R"(", "values": {"config": {"languageType": 2}}},
                     {"at": 1, "type": "storeDefaults", "domain": "com.example.New", "values": {"n": 3}}]})");
    scenario.apply(machine());
    std::vector<std::string> heard;
    scenario.scheduleTimeline([&](const ScenarioEvent& e) { heard.push_back(e.description()); });
    runFor(1);
    // domainFilePath maps a domain to its machine path, the same place that apply writes the
    // appGroups seeds.
    auto suite = PropertyList::readFile(host(NSUserDefaults::domainFilePath(group)));
    ASSERT_TRUE(suite && suite->dictionary());
    EXPECT_EQ((*suite->dictionary())["config"], Value(Dictionary{{"languageType", 2}}));
    EXPECT_EQ((*suite->dictionary())["other"], Value("kept"));
    auto created = PropertyList::readFile(host(NSUserDefaults::domainFilePath("com.example.New")));
    ASSERT_TRUE(created && created->dictionary());
    EXPECT_EQ((*created->dictionary())["n"], Value(3));
    // The description names the domain and then the keys being stored.
    EXPECT_EQ(heard[0], "store defaults " + group + ": config");
}

// Events run in order of their "at" times, not in listed order, so the quit listed first happens
// last. Events sharing a time keep their listed order. 524288 is the Option flag, 0x80000.
TEST_F(ScenarioTest, TimelineRunsAtItsTimesOnTheMainLoop) {
    Scenario scenario = parsed(R"({
      "applications": [{"bundleIdentifier": "cn.mirelon.Zorvo", "name": "Zorvo"}],
      "timeline": [
        {"at": 2.0, "type": "quitApp", "bundleIdentifier": "cn.mirelon.Zorvo"},
        {"at": 0.5, "type": "keyDown", "keyCode": 48, "modifierFlags": 524288, "repeat": true},
        {"at": 0.5, "type": "keyUp", "keyCode": 48, "modifierFlags": 524288},
        {"at": 1.0, "type": "flagsChanged", "modifierFlags": 0}
      ]})");
    scenario.apply(machine());
    std::vector<NSEventRef> routed;
    NSEvent::addGlobalMonitorForEvents(NSEventMaskFromType(NSEventTypeKeyDown) | NSEventMaskFromType(NSEventTypeKeyUp),
                                       [&](const NSEventRef& e) { routed.push_back(e); });
    std::vector<std::string> heard;
    // The second callback runs once, after the last event, and is recorded as "done".
    scenario.scheduleTimeline([&](const ScenarioEvent& e) { heard.push_back(e.description()); }, [&] { heard.push_back("done"); });

    // Nothing is due before 0.5, so no key event has been routed.
    runFor(0.4);
    EXPECT_TRUE(routed.empty());
    runFor(0.2);
    // Both key events at 0.5 reach global monitors, key down first.
    ASSERT_EQ(routed.size(), 2u);
    EXPECT_EQ(routed[0]->type(), NSEventTypeKeyDown);
    EXPECT_TRUE(routed[0]->isARepeat());
    EXPECT_EQ(routed[1]->type(), NSEventTypeKeyUp);
    // Key events with flags set the machine's current modifier flags, which stay at Option until
    // the flagsChanged at 1.0.
    EXPECT_EQ(machine().currentModifierFlags() & NSEventModifierFlagDeviceIndependentFlagsMask, NSEventModifierFlagOption);
    EXPECT_TRUE(running("cn.mirelon.Zorvo"));
    // At 1.9 the three events up to 1.0 have been heard; the quit at 2.0 and the completion have
    // not.
    runFor(1.3);
    EXPECT_EQ(heard.size(), 3u);  // not done before the last event
    runFor(0.2);
    EXPECT_FALSE(running("cn.mirelon.Zorvo"));
    EXPECT_EQ(machine().currentModifierFlags(), 0u);
    EXPECT_EQ(heard, (std::vector<std::string>{"key down 48 flags 0x80000 (repeat)", "key up 48 flags 0x80000", "modifier flags 0x0",
                                               "quit app cn.mirelon.Zorvo", "done"}));
}

// The second event's time, 1e300, lies far beyond the run. The completion is still heard after the
// first event, and the second event never turns dark mode off.
TEST_F(ScenarioTest, AnEventThatNeverComesDoesNotHoldTheTimelinesEnd) {
    Scenario scenario = parsed(R"({"timeline": [{"at": 1, "type": "darkMode", "dark": true},
                                                {"at": 1e300, "type": "darkMode", "dark": false}]})");
    std::vector<std::string> heard;
    scenario.scheduleTimeline([&](const ScenarioEvent& e) { heard.push_back(e.description()); }, [&] { heard.push_back("done"); });
    double start = Clock::monotonic();
    runFor(2);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1], "done");
    EXPECT_TRUE(machine().darkMode());
    // Time is virtual: runFor(2) advances the clock by exactly 2.
    EXPECT_EQ(Clock::monotonic(), start + 2);
}

TEST_F(ScenarioTest, WindowsGetTheirLevelAndPictureAndPictureFilesLieBesideTheScenario) {
    // A picture file is read relative to the folder of the scenario file that names it, here
    // scenarios/shots/blue.png.
    std::string folder = rootFolder() + "/scenarios";
    std::filesystem::create_directories(folder + "/shots");
    auto png = Bitmap::make(4, 3);
    // Only row 0 is painted blue; the test checks the picture's width, not its colors.
    std::fill_n(png->row(0), 4, OpaquePixel(0, 0, 255));
    ASSERT_TRUE(png->writePNGFile(folder + "/shots/blue.png", 0, 0, 4, 3));
    std::ofstream(folder + "/machine.json") << R"({"applications": [{"name": "A", "windows": [
        {"title": "Shot", "frame": [0, 0, 40, 30], "picture": {"file": "shots/blue.png"}},
        {"title": "Red", "frame": [50, 0, 10, 10], "level": 3, "picture": {"color": "#FF000080"}},
        {"title": "Empty", "frame": [70, 0, 10, 10], "picture": "none"}]}],
      "timeline": [{"at": 1, "type": "darkMode", "dark": true}]})";
    auto scenario = Scenario::load(folder + "/machine.json");
    ASSERT_TRUE(scenario) << scenario.error();
    scenario->apply(machine());
    auto windows = machine().windows();
    ASSERT_EQ(windows.size(), 3u);
    // Level 3 puts Red in front of the level-0 windows. The order of the other two is not fixed,
    // so they are found by title below.
    EXPECT_EQ(windows[0]->title, "Red") << "the floating level lies in front";
    EXPECT_EQ(windows[0]->level, 3);
    // "#FF000080" keeps its alpha byte 0x80, giving a half-transparent red.
    EXPECT_EQ(windows[0]->source.color, 0xff000080u);
    // The stored pixel is premultiplied, so RGBA8Of restores it to full red at alpha 128.
    EXPECT_EQ(RGBA8Of(machine().windowServer().picture(windows[0]->number)->pixel(1, 1)), (std::array<int, 4>{255, 0, 0, 128}));
    const Window& shot = windows[1]->title == "Shot" ? *windows[1] : *windows[2];
    EXPECT_EQ(machine().windowServer().picture(shot.number)->width, 4);
    // A "none" picture leaves the window with no picture at all.
    EXPECT_FALSE(machine().windowServer().picture(windows[1]->title == "Empty" ? windows[1]->number : windows[2]->number));

    // Both callbacks may be null.
    scenario->scheduleTimeline(nullptr, nullptr);
    runFor(1);
    EXPECT_TRUE(machine().darkMode());
}

// The scenario's starting permissions replace whatever was granted before apply. Timeline events
// then grant or revoke one permission each, and observers hear each change.
TEST_F(ScenarioTest, PermissionsHoldFromTheStartAndTheUserGrantsAndRevokesThemOnTheTimeline) {
    Scenario scenario = parsed(R"({
      "permissions": {"accessibility": true, "fullDiskAccess": false},
      "timeline": [
        {"at": 1, "type": "grantPermission", "permission": "screenRecording"},
        {"at": 2, "type": "revokePermission", "permission": "accessibility"},
        {"at": 3, "type": "grantPermission", "permission": "fullDiskAccess"}
      ]})");
    auto& permissions = Permissions::shared();
    // This grant made before apply must be undone, because the scenario sets fullDiskAccess to
    // false.
    permissions.setGranted(Permissions::Kind::fullDiskAccess, true);  // the scenario says otherwise
    scenario.apply(machine());
    std::vector<std::string> heard;
    // The observer is added after apply, so it hears only the timeline's three changes and not the
    // starting ones.
    int token = permissions.addObserver([&](Permissions::Kind kind, bool granted) { heard.push_back(Permissions::name(kind) + (granted ? " on" : " off")); });
    std::vector<std::string> described;
    scenario.scheduleTimeline([&](const ScenarioEvent& e) { described.push_back(e.description()); });
    using Kind = Permissions::Kind;
    struct Moment {
        double runFor;
        bool accessibility, screenRecording, fullDiskAccess;
    } moments[] = {{0.5, true, false, false}, {1, true, true, false}, {1, false, true, false}, {1, false, true, true}};
    for (const auto& m : moments) {
        runFor(m.runFor);
        SCOPED_TRACE(described.size());
        EXPECT_EQ(permissions.isGranted(Kind::accessibility), m.accessibility);
        EXPECT_EQ(permissions.isGranted(Kind::screenRecording), m.screenRecording);
        EXPECT_EQ(permissions.isGranted(Kind::fullDiskAccess), m.fullDiskAccess);
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"screenRecording on", "accessibility off", "fullDiskAccess on"}));
    EXPECT_EQ(described, (std::vector<std::string>{"grant screenRecording", "revoke accessibility", "grant fullDiskAccess"}));
    permissions.removeObserver(token);
}

}  // namespace
}  // namespace mac::sim

namespace mac::sim {
namespace {

// Applications launch (in front), finish launching with their windows opening then, hide and show,
// and quit; each as the machine announces it, at its time.
TEST_F(ScenarioTest, TimelineLaunchesFinishesHidesShowsAndQuitsApplications) {
    // The reopened anonymous namespace in this file is the same one as above, so ScenarioTest is
    // still visible here. launchApp with finished false starts Notes in front but holds back its
    // windows until finishLaunch. Notes' onQuit setting becomes its terminateOutcome, but quitApp
    // ends it regardless.
    Scenario scenario = parsed(R"({
      "applications": [
        {"bundleIdentifier": "com.example.mail", "name": "Mail"},
        {"bundleIdentifier": "com.example.notes", "name": "Notes", "running": false, "onQuit": "asksAndStays",
         "windows": [{"title": "Note", "frame": [0, 0, 300, 200]}]}
      ],
      "timeline": [
        {"at": 1, "type": "launchApp", "bundleIdentifier": "com.example.notes", "finished": false},
        {"at": 2, "type": "finishLaunch", "bundleIdentifier": "com.example.notes"},
        {"at": 3, "type": "hideApp", "bundleIdentifier": "com.example.notes"},
        {"at": 4, "type": "showApp", "bundleIdentifier": "com.example.notes"},
        {"at": 5, "type": "quitApp", "bundleIdentifier": "com.example.notes"}
      ]})");
    scenario.apply(machine());
    std::vector<std::string> changes;
    // Only changes to Notes are kept, so Mail's start during apply cannot mix in.
    int token = machine().addProcessObserver([&](const std::string& change, const ProcessRef& p) {
        if (p->bundleIdentifier == "com.example.notes") changes.push_back(change);
    });
    EXPECT_FALSE(running("com.example.notes"));
    // An empty callback is allowed when events are only observed through their effects.
    scenario.scheduleTimeline({});

    runFor(1);
    auto notes = running("com.example.notes");
    ASSERT_TRUE(notes);
    EXPECT_FALSE(notes->finishedLaunching);
    EXPECT_EQ(notes->terminateOutcome, Process::TerminateOutcome::asksAndStays);
    // A launched application comes to the front, as the "activated" change that follows "launched"
    // shows.
    EXPECT_EQ(machine().frontmostProcess(), notes->pid);
    EXPECT_TRUE(machine().windows(notes->pid).empty());  // still launching
    runFor(1);
    // Notes is looked up again each time, because the check reads the process as it currently
    // runs.
    EXPECT_TRUE(running("com.example.notes")->finishedLaunching);
    ASSERT_EQ(machine().windows(notes->pid).size(), 1u);
    EXPECT_EQ(machine().windows(notes->pid)[0]->title, "Note");
    runFor(1);
    EXPECT_TRUE(running("com.example.notes")->hidden);
    runFor(1);
    EXPECT_FALSE(running("com.example.notes")->hidden);
    runFor(1);
    // The application quits by itself: its answer to a quit request does not matter.
    EXPECT_FALSE(running("com.example.notes"));
    // Each timeline step is announced to process observers in order, with activation following
    // launch.
    EXPECT_EQ(changes, (std::vector<std::string>{"launched", "activated", "finishedLaunching", "hidden", "unhidden", "terminated"}));
    machine().removeObserver(token);
}

// Applications without a bundle, with an icon of their own, and the system's processes.
TEST_F(ScenarioTest, BareExecutablesIconsAndSystemProcesses) {
    Scenario scenario = parsed(R"({
      "systemProcesses": true,
      "screens": [{"frame": [0, 0, 1000, 800], "visibleFrame": [0, 60, 1000, 715]}],
      "applications": [
        {"name": "daemon", "executable": "/usr/local/bin/daemon"},
        {"bundleIdentifier": "com.example.red", "name": "Red", "icon": {"color": "#ff0000"}},
        {"bundleIdentifier": "com.apple.WebKit.WebContent", "name": "Safari Web Content", "activationPolicy": "prohibited",
         "path": "/System/Library/Frameworks/WebKit.framework/XPCServices/com.apple.WebKit.WebContent.xpc"}
      ]})");
    scenario.apply(machine());
    auto processes = machine().processes();
    ASSERT_EQ(processes.size(), 5u);
    EXPECT_EQ(processes[0]->localizedName, kWindowServerName);
    EXPECT_FALSE(processes[0]->isApplication);
    EXPECT_EQ(processes[1]->bundleIdentifier, kDockBundleIdentifier);
    // The Dock runs with the accessory policy, 1, and the prohibited web-content helper with 2.
    EXPECT_EQ(processes[1]->activationPolicy, 1);
    // An application given only an executable has no bundle path and no bundle written to disk.
    EXPECT_EQ(processes[2]->bundlePath, "");
    EXPECT_EQ(processes[2]->executablePath, "/usr/local/bin/daemon");
    EXPECT_FALSE(std::filesystem::exists(host("/Applications/daemon.app")));
    EXPECT_EQ(processes[4]->activationPolicy, 2);

    // The menu bar covers the top of the screen down to its visible part; the Dock lies along the
    // bottom; neither takes the pointer.
    auto serverWindows = machine().windows(processes[0]->pid);
    ASSERT_EQ(serverWindows.size(), 1u);
    EXPECT_EQ(serverWindows[0]->level, kMainMenuWindowLevel);
    // The visible frame's top is 60 + 715 = 775, which leaves the 25 points above it for the menu
    // bar. The bar's frame in top-down server coordinates is (0, 0, 1000, 25).
    EXPECT_EQ(serverWindows[0]->frame, CGRect::make(0, 0, 1000, 25));
    auto dockWindows = machine().windows(processes[1]->pid);
    ASSERT_EQ(dockWindows.size(), 1u);
    EXPECT_EQ(dockWindows[0]->level, kDockWindowLevel);
    EXPECT_EQ(dockWindows[0]->frame.maxY(), 800);
    // Points on the menu bar and on the Dock find no window, because neither window takes the
    // pointer.
    EXPECT_FALSE(machine().windowServer().windowAt(CGPoint{500, 10}));
    EXPECT_FALSE(machine().windowServer().windowAt(CGPoint{500, 790}));
    // The window server is no application: it never comes to the front.
    machine().setFrontmostProcess(processes[3]->pid);
    // Asking to bring the window server to the front is ignored, so the previous frontmost process
    // stays.
    machine().setFrontmostProcess(processes[0]->pid);
    EXPECT_EQ(machine().frontmostProcess(), processes[3]->pid);

    auto info = PropertyList::readFile(host("/Applications/Red.app/Contents/Info.plist"));
    ASSERT_TRUE(info && info->isDictionary());
    ASSERT_TRUE((*info->dictionary())["CFBundleIconFile"].string());
    // The icon's file name is read from CFBundleIconFile and looked up under the bundle's
    // Resources folder.
    auto icon = PNGImage::open(host("/Applications/Red.app/Contents/Resources/" + *(*info->dictionary())["CFBundleIconFile"].string()));
    ASSERT_TRUE(icon);
    // "#ff0000" without an alpha byte gives an opaque red icon.
    EXPECT_EQ(RGBA8Of(icon->bitmap()->pixel(5, 5)), (std::array<int, 4>{255, 0, 0, 255}));
}

}  // namespace
}  // namespace mac::sim
