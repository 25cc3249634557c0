// Whole switches on the real executable: a scenario presses the hot key, moves the target and lets
// go; the record file tells what the switcher showed and what the machine did.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "Classes/Main/ToolProcess.h"
#include "Main/NotificationNames.h"
#include "Testing/MachineTest.h"
#include "Testing/PrivateBus.h"

namespace zorvo {
namespace {

using test::ToolProcess;

constexpr std::uint64_t kOptionFlag = 524288, kShiftFlag = 131072, kCapsLockFlag = 65536;

// Safari's two windows and Notes' one on the main screen, Terminal's on the second; focused in the
// order Notes, Safari's second, Terminal, Safari's first (the last is the most recent).
std::string machineText(const std::string& config, const std::string& timeline, const std::string& permissions = R"({"accessibility": true, "screenRecording": true})") {
    return R"({"time": "virtual", "consoleUser": "tester", "permissions": )" + permissions + R"(,
  "screens": [{"frame": [0, 0, 1440, 900], "visibleFrame": [0, 0, 1440, 875], "builtIn": true},
              {"frame": [1440, 0, 1920, 1080], "visibleFrame": [1440, 0, 1920, 1055], "backingScale": 1}],
  "applications": [
    {"bundleIdentifier": "cn.mirelon.Zorvo", "name": "Zorvo", "path": "/Applications/Zorvo.app"},
    {"bundleIdentifier": "com.apple.Safari", "name": "Safari", "path": "/Applications/Safari.app",
     "windows": [{"number": 201, "title": "Start Page", "frame": [60, 40, 900, 600]},
                 {"number": 202, "title": "Documentation", "frame": [200, 100, 900, 600]}]},
    {"bundleIdentifier": "com.apple.Notes", "name": "Notes", "path": "/Applications/Notes.app",
     "windows": [{"number": 301, "title": "Notes", "frame": [300, 200, 800, 500]}]},
    {"bundleIdentifier": "com.apple.Terminal", "name": "Terminal", "path": "/Applications/Utilities/Terminal.app",
     "windows": [{"number": 401, "title": "zsh", "frame": [1600, 200, 700, 450]}]}],
  "frontmost": "com.apple.Safari",
  "appGroups": {")" + std::string(kZorvoGroupName) + R"(": {"config": {"allWindowHotKey": {"keyCode": 48, "modifierFlags": 524288}, "showNoWindowApp": false)" +
           config + R"(}}},
  "timeline": [
    {"at": 0.2, "type": "focusWindow", "window": 301},
    {"at": 0.4, "type": "focusWindow", "window": 202},
    {"at": 0.6, "type": "focusWindow", "window": 401},
    {"at": 0.8, "type": "focusWindow", "window": 201})" +
           timeline + R"(,
    {"at": 9, "type": "quitApp", "bundleIdentifier": "cn.mirelon.Zorvo"}]})";
}

// The hot key pressed at `at` (Option held from then on).
std::string press(double at) {
    std::string t = std::to_string(at);
    return R"(, {"at": )" + t + R"(, "type": "flagsChanged", "modifierFlags": 524288}, {"at": )" + t + R"(, "type": "keyDown", "keyCode": 48, "modifierFlags": 524288})";
}
std::string again(double at) {
    return R"(, {"at": )" + std::to_string(at) + R"(, "type": "keyDown", "keyCode": 48, "modifierFlags": 524288})";
}
std::string keyPress(double at, int code) {
    return R"(, {"at": )" + std::to_string(at) + R"(, "type": "keyDown", "keyCode": )" + std::to_string(code) + R"(, "modifierFlags": 524288})";
}
std::string release(double at) { return R"(, {"at": )" + std::to_string(at) + R"(, "type": "flagsChanged", "modifierFlags": 0})"; }
// The pointer moves (or clicks) at a point of the window server's space.
std::string pointer(double at, const char* type, double x, double y) {
    return R"(, {"at": )" + std::to_string(at) + R"(, "type": ")" + type + R"(", "position": [)" + std::to_string(x) + ", " + std::to_string(y) + "]}";
}
std::string moveTo(double at, double x, double y) { return pointer(at, "moveMouse", x, y); }
std::string clickAt(double at, double x, double y) { return pointer(at, "click", x, y); }

class SwitchProcessTest : public mac::test::MachineTest {
protected:
    // Runs the scenario to its end on a machine of its own and returns the record. (A machine root
    // keeps the settings stored in it, which a later scenario's seeds do not overwrite.)
    // `environment` adds to the tool's.
    std::vector<mac::Dictionary> run(const std::string& text, std::map<std::string, std::string> environment = {}) {
        std::string folder = rootFolder() + "/run" + std::to_string(++runs_);
        std::filesystem::create_directories(folder + "/root");
        std::string file = folder + "/scenario.json", record = folder + "/record.jsonl";
        std::ofstream(file) << text;
        environment.insert({{"ZORVO_SCENARIO", file}, {"ZORVO_ROOT", folder + "/root"}, {"ZORVO_RECORD", record}, {"DBUS_SESSION_BUS_ADDRESS", ""}});
        ToolProcess tool(environment);
        EXPECT_TRUE(tool.started());
        EXPECT_EQ(tool.waitForExit(40), 0) << tool.output();
        output_ = tool.output();
        return tool.records();
    }

    static std::vector<mac::Dictionary> all(const std::vector<mac::Dictionary>& records, const std::string& event) {
        std::vector<mac::Dictionary> found;
        for (const auto& r : records)
            if (r["event"] == mac::Value(event)) found.push_back(r);
        return found;
    }
    // The window numbers (0 for applications) of a switch list.
    static std::vector<std::int64_t> numbers(const mac::Dictionary& list) {
        std::vector<std::int64_t> out;
        for (const auto& e : list["entries"].arrayValue().value_or(mac::Array{})) out.push_back((*e.dictionary())["number"].integerValue());
        return out;
    }
    static std::vector<std::int64_t> targets(const std::vector<mac::Dictionary>& records) {
        std::vector<std::int64_t> out;
        for (const auto& r : all(records, "targetMoved")) out.push_back(r["target"].integerValue());
        return out;
    }
    // The window numbers each closing activated (0 for nothing or an application).
    static std::vector<std::int64_t> activations(const std::vector<mac::Dictionary>& records) {
        std::vector<std::int64_t> out;
        for (const auto& r : all(records, "switcherClosed")) {
            const mac::Dictionary* activated = r["activated"].dictionary();
            out.push_back(activated ? (*activated)["number"].integerValue() : 0);
        }
        return out;
    }
    // The first record of the event whose field has the value, if any.
    static std::optional<mac::Dictionary> first(const std::vector<mac::Dictionary>& records, const std::string& event, const char* field,
                                                const mac::Value& value) {
        for (const auto& r : all(records, event))
            if (r[field] == value) return r;
        return std::nullopt;
    }
    std::string output_;
    int runs_ = 0;
};

TEST_F(SwitchProcessTest, TheListFollowsTheFocusAndTheFirstTargetTheSetting) {
    struct Case {
        const char* config;
        std::int64_t target;
    };
    const std::vector<Case> cases = {{R"(, "defaultSelectWindowType": 0)", 0}, {R"(, "defaultSelectWindowType": 1)", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        auto records = run(machineText(std::string(R"(, "desktopDisplayStyle": 1)") + c.config, press(1) + release(2)));
        auto lists = all(records, "switchList");
        ASSERT_EQ(lists.size(), 1u) << output_;
        EXPECT_EQ(numbers(lists[0]), (std::vector<std::int64_t>{201, 401, 202, 301}));
        EXPECT_EQ(lists[0]["target"].integerValue(), c.target);
    }
}

TEST_F(SwitchProcessTest, FurtherPressesMoveTheTargetAndWrap) {
    auto records = run(machineText(R"(, "desktopDisplayStyle": 1)", press(1) + again(1.2) + again(1.3) + again(1.4) + again(1.5) + release(2)));
    EXPECT_EQ(targets(records), (std::vector<std::int64_t>{1, 2, 3, 0})) << output_;
}

TEST_F(SwitchProcessTest, ArrowsMoveOnOnePanelAndAcrossPerScreenPanels) {
    struct Case {
        const char* name;
        const char* config;
        std::vector<int> keys;
        std::vector<std::int64_t> targets;
    };
    const std::vector<Case> cases = {
        // One panel with four cells in its row: left wraps; down and up land where they started, a
        // whole row away being off the grid, and still count as moves.
        {"single panel", R"(, "desktopDisplayStyle": 1)", {124, 124, 123, 123, 123, 125, 126}, {1, 2, 1, 0, 3, 3, 3}},
        // Per screen: three windows on the main screen, Terminal's on the second. Right walks across
        // both; down from the first panel goes to the second's first entry, up from there back to the
        // first's.
        {"per screen", R"(, "desktopDisplayStyle": 0)", {124, 124, 124, 123, 125, 126}, {1, 2, 3, 2, 3, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string timeline = press(1);
        double at = 1.2;
        for (int k : c.keys) timeline += keyPress(at += 0.1, k);
        auto records = run(machineText(c.config, timeline + release(3)));
        EXPECT_EQ(targets(records), c.targets) << output_;
    }
}

TEST_F(SwitchProcessTest, PanelsOpenOnlyOnScreensWithEntries) {
    // Terminal's window moves to the main screen: the second screen has nothing to show.
    auto records = run(machineText(R"(, "desktopDisplayStyle": 0)",
                                   R"(, {"at": 0.9, "type": "moveWindow", "window": 401, "position": [500, 300]})" + press(1) + release(2)));
    auto shown = all(records, "panelShown");
    ASSERT_EQ(shown.size(), 1u) << output_;
    EXPECT_EQ(shown[0]["entries"].integerValue(), 4);
    // Centred on the main screen: four cells of 250 and their spacing.
    auto frame = shown[0]["frame"].arrayValue().value_or(mac::Array{});
    ASSERT_EQ(frame.size(), 4u);
    EXPECT_EQ(frame[2].doubleValue(), 1050);
    EXPECT_EQ(frame[0].doubleValue(), (1440 - 1050) / 2.0);
}

TEST_F(SwitchProcessTest, LettingGoActivatesTheTargetAndTheNextSwitchStartsWithIt) {
    auto records = run(machineText(R"(, "desktopDisplayStyle": 1)", press(1) + again(1.2) + release(2) + press(3) + release(4)));
    auto closed = all(records, "switcherClosed");
    ASSERT_EQ(closed.size(), 2u) << output_;
    const mac::Dictionary* activated = closed[0]["activated"].dictionary();
    ASSERT_TRUE(activated) << output_;
    EXPECT_EQ((*activated)["number"].integerValue(), 401);
    // The machine raises the window 0.05 s after letting go and brings Terminal to the front.
    std::optional<double> raisedAt;
    bool terminalInFront = false;
    for (const auto& r : records) {
        if (r["t"].doubleValue() < closed[0]["t"].doubleValue()) continue;
        if (r["event"] == mac::Value("frontmost") && r["bundleId"] == mac::Value("com.apple.Terminal")) terminalInFront = true;
        if (!raisedAt && r["event"] == mac::Value("windowRaised") && r["number"].integerValue() == 401) raisedAt = r["t"].doubleValue();
    }
    EXPECT_TRUE(terminalInFront) << output_;
    ASSERT_TRUE(raisedAt) << output_;
    EXPECT_NEAR(*raisedAt - closed[0]["t"].doubleValue(), 0.05, 1e-6);
    auto lists = all(records, "switchList");
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(numbers(lists[1]).front(), 401);
}

// The target's application stops answering between the press and the release: the switch still
// closes at the release and names the window as the list knows it, and the tool waits on the
// application only for the calls its activation makes of it (the focus stamp of its activation and
// the raise, a messaging timeout each), not for reports.
TEST_F(SwitchProcessTest, ATargetThatStopsAnsweringHoldsUpNeitherTheCloseNorItsReport) {
    constexpr double kRelease = 1.4, kMessagingTimeout = 6;
    auto records = run(machineText(R"(, "desktopDisplayStyle": 1)",
                                   press(1) + R"(, {"at": 1.2, "type": "hangApp", "bundleIdentifier": "com.apple.Safari"})" +
                                       release(kRelease) + R"(, {"at": 2, "type": "activateApp", "bundleIdentifier": "com.apple.Notes"})"));
    auto closed = all(records, "switcherClosed");
    ASSERT_EQ(closed.size(), 1u) << output_;
    EXPECT_NEAR(closed[0]["t"].doubleValue(), kRelease, 1e-6);
    EXPECT_EQ(closed[0]["activated"], (mac::Value(mac::Dictionary{{"kind", "window"}, {"number", 201}, {"title", "Start Page"}, {"bundleId", "com.apple.Safari"}})));
    std::optional<double> safariInFront, notesInFront;
    for (const auto& r : all(records, "frontmost")) {
        if (r["t"].doubleValue() < kRelease - 1e-6) continue;
        if (!safariInFront && r["bundleId"] == mac::Value("com.apple.Safari")) safariInFront = r["t"].doubleValue();
        if (!notesInFront && r["bundleId"] == mac::Value("com.apple.Notes")) notesInFront = r["t"].doubleValue();
    }
    ASSERT_TRUE(safariInFront && notesInFront) << output_;
    EXPECT_NEAR(*safariInFront, kRelease, 1e-6);
    // What comes after the release waits for the two calls to the hung application, and no more.
    EXPECT_LE(*notesInFront, kRelease + 2 * kMessagingTimeout + 0.05 + 1e-6) << output_;
}

TEST_F(SwitchProcessTest, ShiftWhileHoldingTheHotKeyClosesAndActivates) {
    auto records = run(machineText(R"(, "desktopDisplayStyle": 1)",
                                   press(1) + R"(, {"at": 1.5, "type": "flagsChanged", "modifierFlags": )" + std::to_string(kOptionFlag | kShiftFlag) + "}" + release(3)));
    auto closed = all(records, "switcherClosed");
    ASSERT_EQ(closed.size(), 1u) << output_;
    EXPECT_NEAR(closed[0]["t"].doubleValue(), 1.5, 1e-6);
    EXPECT_TRUE(closed[0]["activated"].dictionary());
}

TEST_F(SwitchProcessTest, ClicksCloseTheSwitcherOrActivateTheClickedCell) {
    struct Case {
        const char* name;
        const char* before;      // timeline events before the click
        const char* position;    // server coordinates
        double closedAt;
        std::int64_t activated;  // window number
        const char* clickedFront;  // the application the click brought to the front, if any
    };
    // The single panel of four cells is 1050 × 270, centred on the 1440 × 900 screen: its cells start
    // at x 205 and y 325 (server coordinates), 260 apart; the third cell's middle is at (850, 450).
    // Terminal's window lies at (1700, 300) on the second screen. The switcher brings the tool to the
    // front when it opens.
    const std::vector<Case> cases = {
        {"a click in another application while the tool is in front", "", "[1700, 300]", 3, 201, "com.apple.Terminal"},
        {"a click in another application while a third is in front", R"(, {"at": 1.5, "type": "activateApp", "bundleIdentifier": "com.apple.Notes"})",
         "[1700, 300]", 1.6, 201, "com.apple.Terminal"},
        {"a click on the third cell", "", "[850, 450]", 1.6, 202, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto records = run(machineText(R"(, "desktopDisplayStyle": 1)",
                                       press(1) + c.before + R"(, {"at": 1.6, "type": "click", "position": )" + c.position + "}" + release(3)));
        auto closed = all(records, "switcherClosed");
        ASSERT_EQ(closed.size(), 1u) << output_;
        EXPECT_NEAR(closed[0]["t"].doubleValue(), c.closedAt, 1e-6) << output_;
        const mac::Dictionary* activated = closed[0]["activated"].dictionary();
        ASSERT_TRUE(activated) << output_;
        EXPECT_EQ((*activated)["number"].integerValue(), c.activated);
        if (!c.clickedFront) continue;
        bool broughtForward = false;
        for (const auto& r : all(records, "frontmost"))
            broughtForward |= r["bundleId"] == mac::Value(c.clickedFront) && std::abs(r["t"].doubleValue() - 1.6) < 1e-6;
        EXPECT_TRUE(broughtForward) << output_;
    }
}

TEST_F(SwitchProcessTest, AnApplicationQuittingWhileTheSwitcherIsUpLeavesIt) {
    auto records = run(machineText(R"(, "desktopDisplayStyle": 1)",
                                   press(1) + R"(, {"at": 1.5, "type": "quitApp", "bundleIdentifier": "com.apple.Notes"})" + release(3)));
    // The switcher is rebuilt without the application's window, and stays up until the release.
    auto lists = all(records, "switchList");
    ASSERT_GE(lists.size(), 2u) << output_;
    EXPECT_EQ(numbers(lists.back()), (std::vector<std::int64_t>{201, 401, 202}));
    auto closed = all(records, "switcherClosed");
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_NEAR(closed[0]["t"].doubleValue(), 3, 1e-6);
}

// The machine's side of the record: a window closed, one minimised, an application quitting, and
// the application entry that letting go opens by its bundle's URL.
TEST_F(SwitchProcessTest, TheRecordTellsWhatTheMachineDid) {
    auto records = run(machineText(R"(, "desktopDisplayStyle": 1, "showNoWindowApp": true)",
                                   R"(, {"at": 1, "type": "closeWindow", "window": 202}, {"at": 1.2, "type": "minimizeWindow", "window": 301},)"
                                   R"( {"at": 1.4, "type": "quitApp", "bundleIdentifier": "com.apple.Terminal"})" +
                                       press(2) + keyPress(2.2, 123) + release(3)));
    auto one = [&](const std::string& event, const char* field, const mac::Value& value) {
        for (const auto& r : all(records, event))
            if (r[field] == value) return true;
        return false;
    };
    EXPECT_TRUE(one("windowClosed", "number", mac::Value(202))) << output_;
    EXPECT_TRUE(one("windowMinimized", "number", mac::Value(301))) << output_;
    EXPECT_TRUE(one("appTerminated", "bundleId", mac::Value("com.apple.Terminal"))) << output_;
    // Left from the first entry wraps to the last: the main application, which has no windows.
    auto closed = all(records, "switcherClosed");
    ASSERT_EQ(closed.size(), 1u) << output_;
    EXPECT_EQ(closed[0]["activated"], (mac::Value(mac::Dictionary{{"kind", "app"}, {"bundleId", "cn.mirelon.Zorvo"}}))) << output_;
    bool opened = false;
    for (const auto& r : all(records, "urlOpened"))
        opened |= r["url"].stringValue().value_or("").find("/Applications/Zorvo.app") != std::string::npos && std::abs(r["t"].doubleValue() - 3) < 1e-6;
    EXPECT_TRUE(opened) << output_;
}

TEST_F(SwitchProcessTest, WithoutScreenRecordingThePermissionWindowComesInsteadUntilItIsGranted) {
    auto records = run(machineText(R"(, "desktopDisplayStyle": 1)",
                                   press(1) + release(2) + R"(, {"at": 3, "type": "grantPermission", "permission": "screenRecording"})" + press(5) +
                                       release(6),
                                   R"({"accessibility": true})"));
    auto missing = all(records, "permissionsMissing");
    ASSERT_FALSE(missing.empty()) << output_;
    EXPECT_NEAR(missing[0]["t"].doubleValue(), 1, 1e-6);
    // Nothing opened at the first press; the press after the grant opens the switcher.
    auto lists = all(records, "switchList");
    ASSERT_EQ(lists.size(), 1u) << output_;
    EXPECT_NEAR(lists[0]["t"].doubleValue(), 5, 1e-6);
    EXPECT_EQ(all(records, "panelShown").size(), 1u);
}

// The hot key's life on a release where the event tap serves Option-Tab, with nothing granted at
// start. The tool asks for Accessibility when it registers the hot key; once the user grants it the
// hot key works without a relaunch (its press brings the permission window, Screen Recording still
// missing). Granting Screen Recording keeps the focus history. The settings then name Command-`, but
// without the hot-key notice Option-Tab stays in force, its release included. Last, the user quits
// from the permission window.
TEST_F(SwitchProcessTest, TheHotKeyFromTheFirstGrantToQuittingFromThePermissionWindow) {
    const std::string group = kZorvoGroupName;
    std::string focus = R"(, {"at": 1.2, "type": "focusWindow", "window": 301}, {"at": 1.4, "type": "focusWindow", "window": 202},)"
                        R"( {"at": 1.6, "type": "focusWindow", "window": 401}, {"at": 1.8, "type": "focusWindow", "window": 201})";
    std::string newHotKey = R"(, {"at": 4.5, "type": "storeDefaults", "domain": ")" + group +
                            R"(", "values": {"config": {"allWindowHotKey": {"keyCode": 50, "modifierFlags": 1048576}, "showNoWindowApp": false, "desktopDisplayStyle": 1}}},)"
                            R"( {"at": 4.5, "type": "postDistributedNotification", "name": ")" +
                            NSNotificationNamePreferencesConfigChanged_Zorvo + R"("})";
    // The middle of the Quit button of the two-row permission window (600 × 355), centred on the
    // main screen, as the tool lays it out.
    std::string quit = R"(, {"at": 8.5, "type": "click", "position": [889, 472]})";
    auto records = run(machineText(R"(, "desktopDisplayStyle": 1)",
                                   R"(, {"at": 0.5, "type": "grantPermission", "permission": "accessibility"})" + focus + press(2) + release(2.3) +
                                       R"(, {"at": 3.5, "type": "grantPermission", "permission": "screenRecording"})" + newHotKey + press(5) +
                                       again(5.2) +
                                       R"(, {"at": 5.5, "type": "flagsChanged", "modifierFlags": )" + std::to_string(kOptionFlag | kCapsLockFlag) + "}" + release(6) + R"(, {"at": 6.5, "type": "revokePermission", "permission": "screenRecording"})" +
                                       press(7) + release(7.3) + quit,
                                   "{}"));
    auto times = [&](const std::string& event) {
        std::vector<double> out;
        for (const auto& r : all(records, event)) out.push_back(std::round(r["t"].doubleValue() * 10) / 10);
        return out;
    };
    auto registered = all(records, "hotKeyRegistered");
    ASSERT_EQ(registered.size(), 1u) << output_;
    EXPECT_EQ(registered[0]["registered"], mac::Value(false));
    EXPECT_EQ(registered[0]["waitingForTrust"], mac::Value(true)) << output_;
    // Every press of Option-Tab reached the tool once Accessibility was granted.
    EXPECT_EQ(times("hotKeyPressed"), (std::vector<double>{2, 5, 5.2, 7})) << output_;
    EXPECT_EQ(times("permissionsMissing"), (std::vector<double>{2, 7})) << output_;
    ASSERT_EQ(times("permissionsGranted").size(), 1u) << output_;

    // The first switch after the grant, in focus order.
    auto lists = all(records, "switchList");
    ASSERT_EQ(lists.size(), 1u) << output_;
    EXPECT_EQ(numbers(lists[0]), (std::vector<std::int64_t>{201, 401, 202, 301})) << output_;
    EXPECT_EQ(targets(records), std::vector<std::int64_t>{1}) << output_;
    // Open until Option was let go (Caps Lock aside), although the settings named another hot key
    // meanwhile.
    EXPECT_EQ(times("switcherClosed"), std::vector<double>{6}) << output_;

    auto quitting = all(records, "quit");
    ASSERT_EQ(quitting.size(), 1u) << output_;
    EXPECT_EQ(quitting[0]["reason"], mac::Value("permissionWindow"));
    EXPECT_NEAR(quitting[0]["t"].doubleValue(), 8.5, 1e-6);
    EXPECT_NE(output_.find("quitting: the user quit from the permission window"), std::string::npos) << output_;
}

// The settings window stores the settings and says so over the session bus, where the tool hears
// its own notice back: the settings apply at the moment they were stored, so the press half a
// second later already lists the main application, which has no windows.
TEST_F(SwitchProcessTest, SettingsStoredLiveApplyBeforeTheNextPress) {
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no session bus (DBUS_SESSION_BUS_ADDRESS unset)";
    test::PrivateBus bus;
    ASSERT_FALSE(bus.address().empty());
    std::string store = R"(, {"at": 3.5, "type": "storeDefaults", "domain": ")" + std::string(kZorvoGroupName) +
                        R"(", "values": {"config": {"allWindowHotKey": {"keyCode": 48, "modifierFlags": 524288}, "showNoWindowApp": true, "desktopDisplayStyle": 1}}},)"
                        R"( {"at": 3.5, "type": "postDistributedNotification", "name": ")" +
                        NSNotificationNamePreferencesConfigChanged_Zorvo + R"("})";
    auto records = run(machineText(R"(, "desktopDisplayStyle": 1)", press(1) + release(2) + store + press(4) + release(5)),
                       {{"DBUS_SESSION_BUS_ADDRESS", bus.address()}});
    // The record in order: the first switch, the settings at the moment they were stored, the second switch.
    std::vector<std::pair<std::string, double>> order;
    for (const auto& r : records)
        if (r["event"] == mac::Value("switchList") || r["event"] == mac::Value("settingsChanged"))
            order.push_back({r["event"].stringValue().value_or(""), std::round(r["t"].doubleValue() * 1000) / 1000});
    EXPECT_EQ(order, (std::vector<std::pair<std::string, double>>{{"switchList", 1}, {"settingsChanged", 3.5}, {"switchList", 4}})) << output_;
    auto lists = all(records, "switchList");
    ASSERT_EQ(lists.size(), 2u) << output_;
    EXPECT_EQ(numbers(lists[0]), (std::vector<std::int64_t>{201, 401, 202, 301}));
    EXPECT_EQ(numbers(lists[1]), (std::vector<std::int64_t>{201, 401, 202, 301, 0})) << output_;
}

// The single panel of four cells spans x 195 to 1245 and y 315 to 585 on the main screen (window
// server space): cell i starts at x 205 + 260 i, y 325, and is 250 wide; the gaps are 10 wide.
TEST_F(SwitchProcessTest, ThePointerMovesTheTargetOnlyWhenItMovesAndEachChangeIsPictured) {
    std::string pictures = rootFolder() + "/pictures";
    auto records = run(machineText(R"(, "desktopDisplayStyle": 1)",
                                   // The pointer rests where the third cell (Documentation) will open.
                                   moveTo(0.9, 850, 450) + press(1) + again(1.7) + release(2) +
                                       // Terminal's window is now the default. A move within the third
                                       // cell takes it, the gap gives the default back, the fourth cell
                                       // takes it, out of the panel gives the default back.
                                       press(3) + moveTo(3.6, 860, 460) + moveTo(3.7, 980, 460) + moveTo(3.8, 1100, 450) + moveTo(3.9, 700, 700) +
                                       release(4) +
                                       // Into the fourth cell from outside: it is the one let go on.
                                       press(5) + moveTo(5.6, 1100, 450) + release(6)),
                         {{"ZORVO_SNAPSHOTS", pictures}});
    EXPECT_EQ(targets(records), (std::vector<std::int64_t>{1})) << output_;
    // The press after the lock moved the target to Terminal's window and the resting pointer left
    // it there; leaving gave the default back; entering a cell made it the target.
    EXPECT_EQ(activations(records), (std::vector<std::int64_t>{401, 401, 301})) << output_;
    // One picture per showing and one per change of the target: three showings; one press, four
    // moves across cells and one entry.
    std::size_t pngs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(pictures)) pngs += entry.path().extension() == ".png";
    EXPECT_EQ(pngs, 9u) << output_;
}

// The round buttons of the first cell, one switch each: close, minimise and full screen act on the
// window, quit on its application whatever it answers; the panel stays up and is rebuilt when an
// entry goes away.
TEST_F(SwitchProcessTest, TheCellsRoundButtonsActWhileThePanelStaysUp) {
    auto app = [](const char* id, const char* name, const char* onQuit, const std::string& windows) {
        return std::string(R"({"bundleIdentifier": ")") + id + R"(", "name": ")" + name + R"(", "path": "/Applications/)" + name + R"(.app", "onQuit": ")" +
               onQuit + R"(", "windows": [)" + windows + "]}";
    };
    auto window = [](int number, int x) {
        return R"({"number": )" + std::to_string(number) + R"(, "title": "W)" + std::to_string(number) + R"(", "frame": [)" + std::to_string(x) +
               ", 100, 600, 400]}";
    };
    // One switch on the first cell of a panel of n cells (single panel, centred on the 1440 wide
    // main screen): the window comes to the front, the switcher opens, the pointer enters the cell
    // after the hover lock, goes to the button (0 quit, 1 close, 2 minimise, 3 full screen) and clicks it.
    auto onFirstCell = [](double at, int window, int n, int button) {
        double cell = (1440 - (260.0 * n + 10)) / 2 + 10, buttonX = cell + 17.5 + 20 * button;
        return R"(, {"at": )" + std::to_string(at) + R"(, "type": "focusWindow", "window": )" + std::to_string(window) + "}" + press(at + 0.2) +
               moveTo(at + 0.8, cell + 125, 450) + moveTo(at + 0.9, buttonX, 377) + clickAt(at + 1, buttonX, 377) + release(at + 1.4);
    };
    std::string text = R"({"time": "virtual", "consoleUser": "tester", "permissions": {"accessibility": true, "screenRecording": true},
  "screens": [{"frame": [0, 0, 1440, 900], "visibleFrame": [0, 0, 1440, 875], "builtIn": true}],
  "applications": [{"bundleIdentifier": "cn.mirelon.Zorvo", "name": "Zorvo", "path": "/Applications/Zorvo.app"}, )" +
                       app("com.apple.Safari", "Safari", "quits", window(201, 60) + ", " + window(202, 100)) + ", " +
                       app("com.apple.Notes", "Notes", "refuses", window(301, 140)) + ", " + app("com.apple.mail", "Mail", "asksAndStays", window(501, 180)) +
                       ", " + app("com.apple.Terminal", "Terminal", "quits", window(401, 220)) + R"(],
  "frontmost": "com.apple.Safari",
  "appGroups": {")" + std::string(kZorvoGroupName) +
                       R"(": {"config": {"allWindowHotKey": {"keyCode": 48, "modifierFlags": 524288}, "showNoWindowApp": false, "desktopDisplayStyle": 1}}},
  "timeline": [{"at": 0.1, "type": "focusWindow", "window": 201})" +
                       onFirstCell(1, 202, 5, 1) + onFirstCell(3, 201, 4, 2) + onFirstCell(5, 401, 4, 3) + onFirstCell(7, 401, 4, 0) +
                       onFirstCell(9, 301, 3, 0) + onFirstCell(11, 501, 2, 0) +
                       // Mail asked and stayed; the user then quits it for real while the switcher is up.
                       R"(, {"at": 12.2, "type": "quitApp", "bundleIdentifier": "com.apple.mail"})" +
                       R"(, {"at": 14, "type": "quitApp", "bundleIdentifier": "cn.mirelon.Zorvo"}]})";
    auto records = run(text);
    // The click on each button (a second into each switch) did its work, the panel stayed up until
    // the release, and a window or application that went away left the list at once.
    auto listAfter = [&](double t) {
        std::vector<std::int64_t> list;
        for (const auto& r : all(records, "switchList"))
            if (std::abs(r["t"].doubleValue() - t) < 1e-6) list = numbers(r);
        return list;
    };
    auto closed = first(records, "windowClosed", "number", mac::Value(202));
    ASSERT_TRUE(closed) << output_;
    EXPECT_NEAR((*closed)["t"].doubleValue(), 2, 1e-6);
    EXPECT_EQ(listAfter(2), (std::vector<std::int64_t>{201, 301, 501, 401}));
    // Minimising and full screen take the window server's time.
    auto minimized = first(records, "windowMinimized", "number", mac::Value(201));
    ASSERT_TRUE(minimized) << output_;
    EXPECT_NEAR((*minimized)["t"].doubleValue(), 4 + 0.3, 1e-6);
    auto fullScreen = first(records, "windowFullScreen", "number", mac::Value(401));
    ASSERT_TRUE(fullScreen) << output_;
    EXPECT_NEAR((*fullScreen)["t"].doubleValue(), 6 + 0.7, 1e-6);
    EXPECT_EQ((*fullScreen)["fullScreen"], mac::Value(true));
    // Terminal quits; Notes refuses and is forced.
    for (const auto& [id, t] : std::vector<std::pair<const char*, double>>{{"com.apple.Terminal", 8}, {"com.apple.Notes", 10}}) {
        SCOPED_TRACE(id);
        auto quit = first(records, "appTerminated", "bundleId", mac::Value(id));
        ASSERT_TRUE(quit) << output_;
        EXPECT_NEAR((*quit)["t"].doubleValue(), t, 1e-6);
    }
    EXPECT_EQ(listAfter(8), (std::vector<std::int64_t>{201, 301, 501}));
    EXPECT_EQ(listAfter(10), (std::vector<std::int64_t>{201, 501}));
    // Mail asked and the user stayed: it keeps running and stays on the panel until it really quits,
    // when it is dropped and the panel is rebuilt without it.
    auto mailQuit = first(records, "appTerminated", "bundleId", mac::Value("com.apple.mail"));
    ASSERT_TRUE(mailQuit) << output_;
    EXPECT_NEAR((*mailQuit)["t"].doubleValue(), 12.2, 1e-6);
    auto dropped = first(records, "appDropped", "bundleId", mac::Value("com.apple.mail"));
    ASSERT_TRUE(dropped) << output_;
    EXPECT_NEAR((*dropped)["t"].doubleValue(), 12.2, 1e-6);
    EXPECT_EQ(listAfter(12.2), (std::vector<std::int64_t>{201}));
    // Six switches, each closed only by its release.
    auto closings = all(records, "switcherClosed");
    ASSERT_EQ(closings.size(), 6u) << output_;
    for (std::size_t i = 0; i < closings.size(); ++i) EXPECT_NEAR(closings[i]["t"].doubleValue(), 2.4 + 2.0 * static_cast<double>(i), 1e-6);
}

// Keys reach the tool's own windows (the permission window, clicked to the front): a key nothing
// handles sounds the alert. The hidden panels a screen change leaves while the switcher is down
// take none of them.
TEST_F(SwitchProcessTest, PanelsLeftHiddenByAScreenChangeLeaveTheKeysToTheToolsWindows) {
    constexpr int kReturn = 36;
    auto records = run(machineText(R"(, "desktopDisplayStyle": 0)",
                                   // The permission window comes at 2, 600 × 300 above the middle of the main screen.
                                   press(1) + release(1.2) + clickAt(2.5, 430, 510) + keyPress(2.7, kReturn) +
                                       R"(, {"at": 3, "type": "changeScreens", "screens": [{"frame": [0, 0, 1440, 900], "visibleFrame": [0, 0, 1440, 875], "builtIn": true}]})" +
                                       keyPress(3.5, kReturn),
                                   R"({"accessibility": true})"));
    std::vector<double> sounds;
    for (const auto& r : all(records, "alertSound")) sounds.push_back(r["t"].doubleValue());
    ASSERT_EQ(sounds.size(), 2u) << output_;
    EXPECT_NEAR(sounds[0], 2.7, 1e-6);
    EXPECT_NEAR(sounds[1], 3.5, 1e-6);
}

}  // namespace
}  // namespace zorvo
