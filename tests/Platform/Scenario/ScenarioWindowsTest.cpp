#include <gtest/gtest.h>

#include "ApplicationServices/AXUIElement.h"
#include "Dispatch/Clock.h"
#include "Platform/ApplicationServices/AXFixture.h"
#include "Scenario/Scenario.h"

namespace mac::sim {
namespace {

// Scenario keys for menus, window buttons, Accessibility failures and the window events of the
// timeline.
class ScenarioWindowsTest : public test::AXFixture {
protected:
    Scenario parsed(const std::string& text) {
        auto scenario = Scenario::parse(text);
        EXPECT_TRUE(scenario) << scenario.error();
        return scenario ? *scenario : Scenario::builtIn();
    }
    std::int32_t pidOf(const std::string& bundleIdentifier) {
        for (const auto& p : machine().processes())
            if (p->bundleIdentifier == bundleIdentifier) return p->pid;
        return 0;
    }
};

TEST_F(ScenarioWindowsTest, BadInputGivesOneLineNamingTheField) {
    struct Case {
        const char* json;
        const char* error;
    };
    const Case cases[] = {
        {R"({"applications": [{"name": "A", "menus": 3}]})", "applications[0].menus must be \"standard\", \"none\" or a list of menus"},
        {R"({"applications": [{"name": "A", "menus": [{"title": "F", "items": [{"action": "explode"}]}]}]})",
         "applications[0].menus[0].items[0].action must be one of none, close"},
        {R"({"applications": [{"name": "A", "menus": [{"items": [{"modifiers": "cmd"}]}]}]})",
         "applications[0].menus[0].items[0].modifiers must be"},
        {R"({"applications": [{"name": "A", "windows": [{"buttons": {"close": 1}}]}]})",
         "applications[0].windows[0].buttons.close must be a truth value"},
        {R"({"applications": [{"name": "A", "hung": "yes"}]})", "applications[0].hung must be a truth value"},
        {R"({"accessibility": {"minimizeDelay": -1}})", "accessibility.minimizeDelay must be a number of at least 0"},
        {R"({"accessibility": {"faults": [{"call": "sometimes"}]}})", "accessibility.faults[0].call must be one of any, read"},
        {R"({"accessibility": {"faults": [{"error": 3}]}})", "accessibility.faults[0].error must be a negative error code"},
        {R"({"accessibility": {"faults": [{"times": 0}]}})", "accessibility.faults[0].times must be a positive whole number"},
        {R"({"accessibility": {"faults": [{"value": [1]}]}})", "accessibility.faults[0].value must be a truth value, number, text"},
        {R"({"timeline": [{"type": "closeWindow"}]})", "timeline[0].window is missing"},
        {R"({"timeline": [{"type": "moveWindow", "window": 1, "position": [1]}]})", "timeline[0].position must be a list of two numbers"},
        {R"({"timeline": [{"type": "click"}]})", "timeline[0].position is missing"},
        {R"({"timeline": [{"type": "mouseDrag", "position": [1, 2, 3]}]})", "timeline[0].position must be a list of two numbers"},
        {R"({"timeline": [{"type": "switchSpace"}]})", "timeline[0].space is missing"},
        {R"({"timeline": [{"type": "openWindow", "bundleIdentifier": "a", "window": 4}]})", "timeline[0].window must be a window object"},
        {R"({"timeline": [{"type": "activateApp"}]})", "timeline[0].bundleIdentifier is missing"},
        {R"({"timeline": [{"type": "changeScreens"}]})", "timeline[0].screens is missing"},
        {R"({"timeline": [{"type": "changeScreens", "screens": []}]})", "timeline[0].screens must list at least one screen"},
        {R"({"timeline": [{"type": "changeScreens", "screens": [{"builtIn": true}]}]})", "timeline[0].screens[0].frame is missing"},
    };
    std::string deep = R"({"applications": [{"name": "A", "menus": [)";
    for (int i = 0; i < 20; ++i) deep += R"({"items": [)";
    for (int i = 0; i < 20; ++i) deep += "]}";
    deep += "]}]}";
    auto tooDeep = Scenario::parse(deep);
    ASSERT_FALSE(tooDeep);
    EXPECT_NE(tooDeep.error().find("nests menus deeper than 16 levels"), std::string::npos) << tooDeep.error();

    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto scenario = Scenario::parse(c.json);
        ASSERT_FALSE(scenario);
        EXPECT_NE(scenario.error().find(c.error), std::string::npos) << scenario.error();
    }
}

TEST_F(ScenarioWindowsTest, MenusButtonsAndFailuresReachAccessibility) {
    parsed(R"({"applications": [
        {"bundleIdentifier": "com.example.notes", "name": "Notes",
         "windows": [{"number": 501, "title": "Draft", "frame": [0, 0, 400, 300], "asksToSave": true,
                      "buttons": {"fullScreen": false}}]},
        {"bundleIdentifier": "com.example.plain", "name": "Plain", "menus": "none"},
        {"bundleIdentifier": "com.example.custom", "name": "Custom",
         "menus": [{"title": "File", "items": [{"title": "Shut", "key": "W", "enabled": false},
                                               {"title": "Recent", "items": [{"title": "One"}]}]}]},
        {"bundleIdentifier": "com.example.stuck", "name": "Stuck", "hung": true}],
      "accessibility": {"minimizeDelay": 0.1, "messagingTimeout": 2,
                        "faults": [{"bundleIdentifier": "com.example.plain", "name": "AXTitle", "value": 42},
                                   {"window": 501, "name": "AXRaise", "error": -25200, "times": 1}]}})")
        .apply(machine());
    auto notes = AXUIElementCreateApplication(pidOf("com.example.notes"));
    auto draft = window(pidOf("com.example.notes"), 501);

    // The standard menus by default; none, or the scenario's own.
    EXPECT_EQ(readError(notes, kAXMenuBarAttribute), kAXErrorSuccess);
    EXPECT_EQ(readError(AXUIElementCreateApplication(pidOf("com.example.plain")), kAXMenuBarAttribute), kAXErrorNoValue);
    auto shut = AXUIElement::make(AXUIElement::Kind::menuItem, pidOf("com.example.custom"), 0, {0, 0});
    EXPECT_EQ(read(shut, kAXTitleAttribute).stringValue(), "Shut");
    EXPECT_EQ(read(shut, kAXEnabledAttribute), Value(false));
    EXPECT_EQ(readError(shut, kAXMenuItemCmdModifiersAttribute), kAXErrorNoValue);
    EXPECT_EQ(read(AXUIElement::make(AXUIElement::Kind::menuItem, pidOf("com.example.custom"), 0, {0, 1, 0}), kAXTitleAttribute).stringValue(),
              "One");

    EXPECT_EQ(readError(draft, kAXFullScreenButtonAttribute), kAXErrorNoValue);
    auto close = read(draft, kAXCloseButtonAttribute).objectAs<AXUIElement>();
    EXPECT_EQ(AXUIElementPerformAction(close, kAXPressAction), kAXErrorSuccess);
    EXPECT_TRUE(machine().window(501));  // it asked to save

    EXPECT_EQ(read(AXUIElementCreateApplication(pidOf("com.example.plain")), kAXTitleAttribute), Value(42));
    EXPECT_EQ(AXUIElementPerformAction(draft, kAXRaiseAction), kAXErrorFailure);
    EXPECT_EQ(AXUIElementPerformAction(draft, kAXRaiseAction), kAXErrorSuccess);

    double before = Clock::monotonic();
    EXPECT_EQ(readError(AXUIElementCreateApplication(pidOf("com.example.stuck")), kAXWindowsAttribute), kAXErrorCannotComplete);
    EXPECT_DOUBLE_EQ(Clock::monotonic() - before, 2);
    EXPECT_DOUBLE_EQ(server().minimizeDelay(), 0.1);
}

TEST_F(ScenarioWindowsTest, TimelineChangesWindowsAndMakesCallsFail) {
    Scenario scenario = parsed(R"({"applications": [
        {"bundleIdentifier": "com.example.notes", "name": "Notes",
         "windows": [{"number": 601, "title": "One", "frame": [0, 0, 100, 100]},
                     {"number": 602, "title": "Two", "frame": [200, 0, 100, 100]}]},
        {"bundleIdentifier": "com.example.mail", "name": "Mail", "windows": [{"number": 701, "frame": [400, 0, 100, 100]}]}],
      "timeline": [
        {"at": 1, "type": "activateApp", "bundleIdentifier": "com.example.mail"},
        {"at": 2, "type": "focusWindow", "window": 601},
        {"at": 3, "type": "moveWindow", "window": 601, "position": [10, 20]},
        {"at": 3, "type": "resizeWindow", "window": 601, "size": [150, 120]},
        {"at": 3, "type": "retitleWindow", "window": 601, "title": "Renamed"},
        {"at": 4, "type": "minimizeWindow", "window": 602},
        {"at": 5, "type": "openWindow", "bundleIdentifier": "com.example.notes", "window": {"number": 603, "title": "Three", "space": 2}},
        {"at": 6, "type": "switchSpace", "space": 2},
        {"at": 7, "type": "closeWindow", "window": 603},
        {"at": 7, "type": "switchSpace", "space": 1},
        {"at": 8, "type": "deminimizeWindow", "window": 602},
        {"at": 9, "type": "click", "position": [450, 50]},
        {"at": 10, "type": "failAccessibility", "bundleIdentifier": "com.example.notes", "name": "AXWindows"},
        {"at": 11, "type": "hangApp", "bundleIdentifier": "com.example.mail"},
        {"at": 12, "type": "changeScreens", "screens": [{"frame": [0, 0, 1280, 800]}, {"frame": [1280, 0, 1920, 1080], "displayID": 7}]}]})");
    scenario.apply(machine());
    std::int32_t notes = pidOf("com.example.notes"), mail = pidOf("com.example.mail");
    auto notesApp = AXUIElementCreateApplication(notes);
    scenario.scheduleTimeline(nullptr);

    runFor(1);
    EXPECT_EQ(machine().frontmostProcess(), mail);
    runFor(1);
    EXPECT_EQ(machine().frontmostProcess(), notes);
    EXPECT_EQ(read(notesApp, kAXFocusedWindowAttribute).objectAs<AXUIElement>()->windowNumber(), 601u);
    runFor(1);
    auto one = machine().window(601);
    EXPECT_EQ(one->frame, CGRect::make(10, 20, 150, 120));
    EXPECT_EQ(one->title, "Renamed");
    runFor(1);
    EXPECT_TRUE(machine().window(602)->minimized);
    runFor(1);
    EXPECT_EQ(numbers(read(notesApp, kAXWindowsAttribute)), (std::vector<std::uint32_t>{601, 602}));
    runFor(1);
    EXPECT_EQ(numbers(read(notesApp, kAXWindowsAttribute)), (std::vector<std::uint32_t>{603, 602}));
    runFor(1);
    EXPECT_FALSE(machine().window(603));
    runFor(1);
    EXPECT_FALSE(machine().window(602)->minimized);
    runFor(1);
    EXPECT_EQ(machine().frontmostProcess(), mail);
    runFor(1);
    EXPECT_EQ(readError(notesApp, kAXWindowsAttribute), kAXErrorCannotComplete);
    runFor(1);
    EXPECT_TRUE(server().isHung(mail));
    runFor(1);
    auto screens = machine().screens();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0].frame, CGRect::make(0, 0, 1280, 800));
    EXPECT_EQ(screens[0].displayID, 1u);
    EXPECT_EQ(screens[1].displayID, 7u);
}

}  // namespace
}  // namespace mac::sim
