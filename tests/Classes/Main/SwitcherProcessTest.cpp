// The built tool as a real process on a scenario: a press of the hot key reports the switch list.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Classes/Main/ToolProcess.h"
#include "Main/NotificationNames.h"
#include "Testing/MachineTest.h"

namespace zorvo {
namespace {

using test::ToolProcess;

class SwitcherProcessTest : public mac::test::MachineTest {
protected:
    std::unique_ptr<ToolProcess> start(const std::string& scenarioText) {
        std::string scenario = rootFolder() + "/scenario.json";
        std::ofstream(scenario) << scenarioText;
        auto tool = std::make_unique<ToolProcess>(std::map<std::string, std::string>{
            {"ZORVO_SCENARIO", scenario}, {"ZORVO_ROOT", rootFolder()}, {"ZORVO_RECORD", recordFile()}, {"DBUS_SESSION_BUS_ADDRESS", ""}});
        EXPECT_TRUE(tool->started());
        return tool;
    }
    std::string recordFile() const { return rootFolder() + "/record.jsonl"; }
};

// Three applications come to the front one after the other, the main application (without windows)
// running from the start; then Option-Tab is pressed and let go.
constexpr const char* kThreeApplications = R"({"time": "virtual", "consoleUser": "tester",
 "permissions": {"accessibility": true, "screenRecording": true},
 "screens": [{"frame": [0, 0, 1440, 900], "builtIn": true}],
 "appGroups": {"H2RVT9NB5W.group.cn.mirelon.Zorvo": {"config": {
    "allWindowHotKey": {"keyCode": 48, "modifierFlags": 524288}, "desktopDisplayStyle": 1}}},
 "applications": [
  {"bundleIdentifier": "cn.mirelon.Zorvo", "name": "Zorvo", "path": "/Applications/Zorvo.app"},
  {"bundleIdentifier": "com.apple.mail", "name": "Mail", "path": "/Applications/Mail.app", "running": false,
   "windows": [{"title": "Inbox", "number": 31, "frame": [200, 150, 900, 600]}]},
  {"bundleIdentifier": "com.apple.Safari", "name": "Safari", "path": "/Applications/Safari.app", "running": false,
   "windows": [{"title": "Start Page", "number": 32, "frame": [60, 40, 1200, 800]}]},
  {"bundleIdentifier": "com.apple.Notes", "name": "Notes", "path": "/Applications/Notes.app", "running": false,
   "windows": [{"title": "Groceries", "number": 33, "frame": [100, 100, 600, 400]}]}],
 "timeline": [
  {"at": 1, "type": "launchApp", "bundleIdentifier": "com.apple.mail"},
  {"at": 2, "type": "launchApp", "bundleIdentifier": "com.apple.Safari"},
  {"at": 3, "type": "launchApp", "bundleIdentifier": "com.apple.Notes"},
  {"at": 5, "type": "keyDown", "keyCode": 48, "modifierFlags": 524288},
  {"at": 5.1, "type": "keyUp", "keyCode": 48, "modifierFlags": 524288},
  {"at": 6, "type": "flagsChanged", "modifierFlags": 0},
  {"at": 7, "type": "quitApp", "bundleIdentifier": "cn.mirelon.Zorvo"}]})";

mac::Value window(std::int64_t number, const std::string& title, const std::string& bundleId) {
    return mac::Dictionary{{"kind", "window"}, {"number", number}, {"title", title}, {"bundleId", bundleId}};
}

TEST_F(SwitcherProcessTest, AHotKeyPressReportsTheSwitchListInFocusOrderWithItsFirstTarget) {
    auto tool = start(kThreeApplications);
    auto list = tool->waitForRecord("switchList");
    ASSERT_TRUE(list) << tool->output();
    const mac::Array* entries = (*list)["entries"].array();
    ASSERT_TRUE(entries) << tool->output();
    ASSERT_EQ(entries->size(), 4u) << tool->output();
    EXPECT_EQ((*entries)[0], window(33, "Groceries", "com.apple.Notes"));
    EXPECT_EQ((*entries)[1], window(32, "Start Page", "com.apple.Safari"));
    EXPECT_EQ((*entries)[2], window(31, "Inbox", "com.apple.mail"));
    EXPECT_EQ((*entries)[3], (mac::Value(mac::Dictionary{{"kind", "app"}, {"bundleId", "cn.mirelon.Zorvo"}})));
    EXPECT_EQ((*list)["target"], mac::Value(0));

    // For people: the same list in a line of its own, with the first target named.
    auto closed = tool->waitForRecord("switcherClosed");
    ASSERT_TRUE(closed) << tool->output();
    bool printed = false;
    for (const auto& line : tool->lines())
        printed |= line.find("switch list of 4 entries: 0 Notes \"Groceries\"") != std::string::npos &&
                   line.find("first target 0 Notes \"Groceries\"") != std::string::npos;
    EXPECT_TRUE(printed) << tool->output();
    EXPECT_EQ(tool->waitForExit(), 0) << tool->output();
}

}  // namespace
}  // namespace zorvo
