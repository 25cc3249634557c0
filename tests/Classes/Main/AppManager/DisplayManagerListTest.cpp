#include <gtest/gtest.h>

#include "Classes/Main/AppManager/SwitcherTest.h"
#include "Main/BlacklistModel.h"
#include "Main/Display/model/ApplicationModel.h"
#include "Main/Display/model/ApplicationWindowModel.h"
#include "Main/Display/model/DisplayModel.h"
#include "ApplicationServices/AXConstants.h"
#include "Sim/AccessibilityServer.h"

namespace zorvo {
namespace {

using test::SwitcherTest;

class DisplayManagerListTest : public SwitcherTest {
protected:
    void SetUp() override {
        SwitcherTest::SetUp();
        config()->setDesktopDisplayStyle(DesktopDisplayStyle::single);
    }
    // Tracks an application with windows of these titles, stacked on the main screen.
    std::shared_ptr<mac::NSRunningApplication> appWithWindows(const std::string& name, const std::vector<std::string>& titles) {
        auto app = runApp("com.example." + name, "/Applications/" + name + ".app");
        double y = 60;
        for (const auto& title : titles) addWindow(app, title, {100, y += 20, 500, 300});
        manager()->addRunningApp(app);
        return app;
    }
    // Gives the tracked window of that title its focus time.
    void stamp(const std::string& title, double time) {
        for (const auto& model : manager()->appArr()) {
            model->getWindows();
            for (const auto& window : model->windows())
                if (window->title() == title) window->setLastFocusedTimeInterval(time);
        }
    }
    static std::vector<std::string> titles(const DisplayManager::Entries& entries) {
        std::vector<std::string> list;
        for (const auto& entry : entries)
            list.push_back(entry->isApp() ? entry->appModel()->runningApp()->bundleIdentifier().value_or("") : entry->windowModel()->title());
        return list;
    }
    static std::string titleOf(const std::shared_ptr<DisplayModel>& entry) { return entry ? titles({entry})[0] : "(none)"; }
};

TEST_F(DisplayManagerListTest, WindowsComeNewestFirstAndTiesKeepTheOrderFound) {
    appWithWindows("A", {"a1", "a2"});
    appWithWindows("B", {"b1"});
    appWithWindows("C", {"c1", "c2"});
    stamp("a2", 5);
    stamp("b1", 5);
    stamp("c1", 9);
    auto list = manager()->buildDisplayList();
    EXPECT_EQ(titles(list.windows), (std::vector<std::string>{"c1", "a2", "b1", "a1", "c2"}));
    EXPECT_TRUE(list.apps.empty());
}

TEST_F(DisplayManagerListTest, WindowlessAndBlacklistedApplications) {
    struct Case {
        const char* what;
        bool showNoWindowApp;
        bool blacklistMail;
        std::vector<std::string> windows, apps;
    };
    const std::vector<Case> cases = {
        {"windowless applications listed after the windows", true, false, {"inbox", "note"}, {"com.example.Clock", "com.example.Books"}},
        {"windowless applications left out", false, false, {"inbox", "note"}, {}},
        {"a blacklisted application contributes nothing", true, true, {"note"}, {"com.example.Clock", "com.example.Books"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (&c != &cases.front()) freshMachine();
        appWithWindows("Clock", {});
        auto mail = appWithWindows("Mail", {"inbox"});
        appWithWindows("Books", {});
        appWithWindows("Notes", {"note"});
        config()->setShowNoWindowApp(c.showNoWindowApp);
        if (c.blacklistMail) {
            auto entry = BlacklistModel::make();
            entry->setBundleId("com.example.Mail");
            config()->setBlacklist({entry});
        }
        auto list = manager()->buildDisplayList();
        EXPECT_EQ(titles(list.windows), c.windows);
        EXPECT_EQ(titles(list.apps), c.apps);
        // A blacklisted application's windows are not even looked up.
        EXPECT_EQ(modelOf(mail)->windows().empty(), c.blacklistMail);
    }
}

TEST_F(DisplayManagerListTest, TheFirstTargetFollowsTheDefaultSelection) {
    struct Case {
        const char* what;
        std::vector<std::string> windows;
        std::int64_t defaultSelectWindowType;
        std::string current, previous, next;
        std::int64_t index;
    };
    const std::vector<Case> cases = {
        {"no windows, most recent", {}, 0, "(none)", "(none)", "(none)", 0},
        {"no windows, the one before", {}, 1, "(none)", "(none)", "(none)", 0},
        {"one window, most recent", {"w1"}, 0, "w1", "w1", "w1", 0},
        {"one window, the one before", {"w1"}, 1, "w1", "w1", "w1", 0},
        {"two windows, most recent", {"w1", "w2"}, 0, "w2", "w1", "w2", 0},
        {"two windows, the one before", {"w1", "w2"}, 1, "w2", "w1", "w1", 1},
        {"any other setting counts as the one before", {"w1", "w2"}, -3, "w2", "w1", "w1", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (&c != &cases.front()) freshMachine();
        appWithWindows("Clock", {});
        appWithWindows("Editor", c.windows);
        appWithWindows("Books", {});
        for (std::size_t i = 0; i < c.windows.size(); ++i) stamp(c.windows[i], 10.0 + static_cast<double>(i));
        config()->setDefaultSelectWindowType(c.defaultSelectWindowType);
        manager()->buildDisplayList();
        EXPECT_EQ(titleOf(manager()->currentDisplayModel()), c.current);
        EXPECT_EQ(titleOf(manager()->previousDisplayModel()), c.previous);
        EXPECT_EQ(titleOf(manager()->nextDisplayModel()), c.next);
        EXPECT_EQ(manager()->currentIndex(), c.index);
    }
}

// Per-screen panels of 3 and 2 windows: the target's index counts the entries as the panels show
// them, so the first target and the moves from it name the same entry.
TEST_F(DisplayManagerListTest, TheTargetIndexCountsTheEntriesAsThePanelsShowThem) {
    machine().setScreens({{1, mac::CGRect::make(0, 0, 1440, 900), mac::CGRect::make(0, 0, 1440, 875), true},
                          {2, mac::CGRect::make(1440, 0, 1280, 900), mac::CGRect::make(1440, 0, 1280, 900)}});
    config()->setDesktopDisplayStyle(DesktopDisplayStyle::perScreen);
    auto app = runApp("com.example.Editor", "/Applications/Editor.app");
    for (const auto& [title, x] : std::vector<std::pair<std::string, double>>{{"L1", 100}, {"L2", 120}, {"L3", 140}, {"R1", 1500}, {"R2", 1520}})
        addWindow(app, title, {x, 100, 500, 300});
    manager()->start();

    struct Case {
        const char* what;
        std::int64_t defaultSelectWindowType;
        std::string first, second;
        std::int64_t firstIndex;
    };
    for (const auto& c : std::vector<Case>{{"most recent", 0, "R1", "R2", 3}, {"the one before", 1, "L1", "L2", 0}}) {
        SCOPED_TRACE(c.what);
        for (const auto& [title, time] : std::vector<std::pair<std::string, double>>{{"R1", 50}, {"L1", 40}, {"R2", 30}, {"L2", 20}, {"L3", 10}})
            stamp(title, time);
        config()->setDefaultSelectWindowType(c.defaultSelectWindowType);
        pressHotKey();
        auto panels = manager()->shownEntries();
        ASSERT_EQ(panels.size(), 2u);
        EXPECT_EQ(titles(panels[0]), (std::vector<std::string>{"L1", "L2", "L3"}));
        EXPECT_EQ(titles(panels[1]), (std::vector<std::string>{"R1", "R2"}));
        EXPECT_EQ(titleOf(manager()->nextDisplayModel()), c.first);
        EXPECT_EQ(manager()->currentIndex(), c.firstIndex);
        pressHotKey();
        EXPECT_EQ(titleOf(manager()->nextDisplayModel()), c.second);
        manager()->hideAndActivate();
        runFor(0.2);  // the activation and the raise
    }
}

// A window read in two places by two looks at its frame (its first position read fails) still has
// its target index where the panels show it: both come from one look.
TEST_F(DisplayManagerListTest, ThePanelsAndTheTargetIndexComeFromOneLookAtTheWindows) {
    machine().setScreens({{1, mac::CGRect::make(0, 0, 1440, 900), mac::CGRect::make(0, 0, 1440, 875), true},
                          {2, mac::CGRect::make(1440, 0, 1280, 900), mac::CGRect::make(1440, 0, 1280, 900)}});
    config()->setDesktopDisplayStyle(DesktopDisplayStyle::perScreen);
    auto app = runApp("com.example.Editor", "/Applications/Editor.app");
    addWindow(app, "L1", {100, 100, 500, 300});
    auto right = addWindow(app, "R1", {1500, 100, 500, 300});
    addWindow(app, "R2", {1520, 100, 500, 300});
    manager()->start();
    for (const auto& [title, time] : std::vector<std::pair<std::string, double>>{{"R1", 50}, {"L1", 40}, {"R2", 30}}) stamp(title, time);
    mac::sim::AXFault fault;
    fault.pid = app->processIdentifier();
    fault.window = right;
    fault.name = mac::kAXPositionAttribute;
    fault.call = mac::sim::AXFault::Call::read;
    fault.times = 1;
    mac::sim::AccessibilityServer::shared().addFault(fault);

    pressHotKey();
    DisplayManager::Entries shown;
    for (const auto& panel : manager()->shownEntries()) shown.insert(shown.end(), panel.begin(), panel.end());
    ASSERT_EQ(titles(shown), (std::vector<std::string>{"R1", "L1", "R2"}));
    ASSERT_LT(manager()->currentIndex(), 3);
    EXPECT_EQ(titleOf(manager()->nextDisplayModel()), "R1");
    EXPECT_EQ(titleOf(shown[static_cast<std::size_t>(manager()->currentIndex())]), "R1");
    // A further press goes on to the entry shown after it.
    auto after = titleOf(shown[static_cast<std::size_t>(manager()->currentIndex() + 1) % shown.size()]);
    pressHotKey();
    EXPECT_EQ(titleOf(manager()->nextDisplayModel()), after);
}

// A switch asks the applications only what it does not know: each application for its windows,
// and each window for a fact that changed since the last switch (a new title, a new place), once.
// What a window's notices keep current is not asked again; a window whose notices could not be
// registered is asked again at each switch, once for each fact.
TEST_F(DisplayManagerListTest, ASwitchAsksOnlyForWhatMayHaveChangedSinceTheLast) {
    machine().setScreens({{1, mac::CGRect::make(0, 0, 1440, 900), mac::CGRect::make(0, 0, 1440, 875), true},
                          {2, mac::CGRect::make(1440, 0, 1280, 900), mac::CGRect::make(1440, 0, 1280, 900)}});
    config()->setDesktopDisplayStyle(DesktopDisplayStyle::perScreen);
    auto a = runApp("com.example.A", "/Applications/A.app");
    auto first = addWindow(a, "a1", {100, 100, 500, 300});
    auto second = addWindow(a, "a2", {140, 120, 500, 300});
    auto b = runApp("com.example.B", "/Applications/B.app");
    auto third = addWindow(b, "b1", {180, 140, 500, 300});
    auto deaf = addWindow(b, "deaf", {220, 160, 500, 300});
    for (const char* notice : {mac::kAXTitleChangedNotification, mac::kAXWindowResizedNotification, mac::kAXWindowMovedNotification}) {
        mac::sim::AXFault fault;
        fault.window = deaf;
        fault.name = notice;
        fault.call = mac::sim::AXFault::Call::observe;
        mac::sim::AccessibilityServer::shared().addFault(fault);
    }
    manager()->start();
    auto& ax = mac::sim::AccessibilityServer::shared();
    // The titles each panel shows, as the list knows them.
    auto shown = [&] {
        std::vector<std::vector<std::string>> panels;
        for (const auto& panel : manager()->shownEntries()) {
            panels.emplace_back();
            for (const auto& entry : panel) panels.back().push_back(entry->windowModel()->knownTitle().value_or("?"));
        }
        return panels;
    };
    // The calls of one switch, from the press to its first frame; the switch then ends.
    std::vector<std::vector<std::string>> panels;
    auto aSwitch = [&] {
        machine().flagsChanged(kOption);
        auto before = ax.callCount();
        pressHotKey();
        auto calls = ax.callCount() - before;
        panels = shown();
        manager()->setNextDisplayModel(nullptr);
        manager()->hideAndActivate();
        runFor(1);
        return calls;
    };
    aSwitch();
    // Each application's windows, and the deaf window's title, size and place.
    EXPECT_EQ(aSwitch(), 2u + 3u);
    machine().windowServer().update(first, [](mac::sim::Window& w) { w.title = "a1 renamed"; });
    machine().windowServer().update(second, [](mac::sim::Window& w) { w.frame.size = {600, 320}; });
    machine().windowServer().update(third, [](mac::sim::Window& w) { w.frame.origin = {1600, 200}; });
    runFor(0.1);  // the notices are heard (the resize brings its new size)
    EXPECT_EQ(aSwitch(), 2u + 3u + 2u);
    EXPECT_EQ(panels, (std::vector<std::vector<std::string>>{{"a2", "a1 renamed", "deaf"}, {"b1"}}));
    EXPECT_EQ(aSwitch(), 2u + 3u);
}

}  // namespace
}  // namespace zorvo
