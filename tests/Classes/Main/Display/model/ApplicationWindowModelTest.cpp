#include "Main/Display/model/ApplicationWindowModel.h"

#include "AppKit/NSEvent.h"
#include "ApplicationServices/AXError.h"
#include "Classes/Main/Display/model/ModelTest.h"
#include "Foundation/NSNotificationCenter.h"
#include "Main/Display/model/ListBuilding.h"
#include "Sim/AccessibilityServer.h"
#include "Sim/MenuBar.h"
#include "Sim/Permissions.h"

namespace zorvo {
namespace {

using WindowType = ApplicationWindowNotificationType;
using mac::sim::MenuItem;

class ApplicationWindowModelTest : public test::ModelTest {
protected:
    // A tracked application with one window; the window's model is the model's only window.
    struct Tracked {
        std::int32_t pid;
        std::uint32_t number;
        std::shared_ptr<ApplicationModel> app;
        std::shared_ptr<ApplicationWindowModel> window;
    };
    Tracked trackOne(const std::string& name, const std::string& title, const std::function<void(mac::sim::Window&)>& shape = {},
                     std::optional<std::vector<MenuItem>> menuBar = std::nullopt) {
        Tracked t;
        t.pid = launch(name, [&](mac::sim::Process& p) { p.menuBar = menuBar; });
        t.number = openWindow(t.pid, title);
        if (shape) machine().windowServer().update(t.number, shape);
        t.app = track(t.pid);
        t.app->getWindows();
        EXPECT_EQ(t.app->windows().size(), 1u);
        t.window = t.app->windows().empty() ? nullptr : t.app->windows()[0];
        return t;
    }
    // "name value" of each action the applications were asked to perform, in order.
    static std::vector<std::string> actions() {
        std::vector<std::string> seen;
        for (const auto& r : mac::sim::AccessibilityServer::shared().actionLog())
            seen.push_back(r.role + " " + r.name + (r.value.empty() ? "" : " " + r.value));
        return seen;
    }
    mac::sim::WindowRef simWindow(std::uint32_t number) { return machine().window(number); }
};

TEST_F(ApplicationWindowModelTest, TitleIsTheWindowsElseTheApplicationsName) {
    struct Case {
        const char* appName;
        const char* title;
        const char* expected;
    };
    const std::vector<Case> cases = {{"Notes", "Groceries", "Groceries"}, {"Notes", "", "Notes"}, {"", "", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.appName) + "/" + c.title);
        auto pid = launch(c.appName);
        openWindow(pid, c.title);
        auto app = track(pid);
        app->getWindows();
        ASSERT_EQ(app->windows().size(), 1u);
        EXPECT_EQ(app->windows()[0]->title(), c.expected);
        machine().endProcess(pid);
    }
    // A title of the wrong kind reads as none.
    auto t = trackOne("Mail", "Inbox");
    fail(t.pid, 0, "AXTitle", mac::sim::AXFault::Call::read, 0, mac::sim::AXSubstitute{std::int64_t(7)});
    EXPECT_EQ(t.window->title(), "Mail");
}

TEST_F(ApplicationWindowModelTest, ButtonsComeFromTheWindowElseFromTheStandardMenuCommands) {
    struct Case {
        const char* name;
        bool buttons;
        std::optional<std::vector<MenuItem>> menuBar;
        bool close, fullScreen;
    };
    const std::vector<Case> cases = {
        {"title-bar buttons", true, std::nullopt, true, true},
        {"no buttons, enabled Command-W without modifiers reported", false, fileMenu("Close", "W", std::nullopt), true, false},
        {"no buttons, disabled Command-W", false, fileMenu("Close", "W", 0, false),
         false, false},
        {"no buttons, lower-case w", false, fileMenu("Close", "w", 0), false, false},
        {"no buttons, Control-Command-F", false, fileMenu("Full Screen", "F", 4), false, true},
        {"no buttons, no menu bar", false, std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = trackOne("Notes", "Note", [&](mac::sim::Window& w) { w.buttons = {c.buttons, c.buttons, c.buttons}; }, c.menuBar);
        EXPECT_EQ(t.window->hasCloseButton(), c.close);
        EXPECT_EQ(t.window->hasFullScreenButton(), c.fullScreen);
        // Without its application model only the window's own buttons count.
        t.app.reset();
        EXPECT_EQ(t.window->hasCloseButton(), c.buttons);
        machine().endProcess(t.pid);
    }
}

// Outside a building of the switch list each use of a fact reads it; inside one, what its notice
// keeps current is not read, and the rest is read once. A read that fails is not kept, so the next
// use reads again; a trust withdrawn leaves the notices unheeded from then on.
TEST_F(ApplicationWindowModelTest, FactsAreReadOncePerBuildingAndAFailedReadIsNotKept) {
    auto t = trackOne("Notes", "Note");
    auto& ax = mac::sim::AccessibilityServer::shared();
    auto callsOf = [&](const std::function<void()>& use) {
        auto before = ax.callCount();
        use();
        return ax.callCount() - before;
    };
    auto everyFact = [&] {
        t.window->title();
        t.window->size();
        t.window->position();
    };
    EXPECT_EQ(callsOf(everyFact), 3u);
    EXPECT_EQ(callsOf(everyFact), 3u);

    ListBuilding::begin();
    // What was read last is kept by the notices that tell of its changes.
    EXPECT_EQ(callsOf(everyFact), 0u);
    machine().windowServer().update(t.number, [](mac::sim::Window& w) { w.title = "Renamed"; });
    runFor(0);  // the notice is heard, and the building ends with the pass
    // Reports name no title the notice said changed until it is read again.
    EXPECT_EQ(t.window->knownTitle(), std::nullopt);
    ListBuilding::begin();
    fail(t.pid, t.number, "AXTitle", mac::sim::AXFault::Call::read);
    EXPECT_EQ(t.window->title(), "Notes");
    ax.clearFaults();
    EXPECT_EQ(t.window->title(), "Renamed");
    EXPECT_EQ(t.window->knownTitle(), "Renamed");
    EXPECT_EQ(callsOf([&] { t.window->title(); }), 0u);

    // Trust withdrawn, and given back: the notices may have gone unheard meanwhile.
    // The system's notice travels over the session bus when there is one: once it is heard, every
    // fact is read again.
    mac::sim::Permissions::shared().setGranted(mac::sim::Permissions::Kind::accessibility, false);
    ASSERT_TRUE(runUntil([&] {
        ListBuilding::begin();
        return callsOf(everyFact) == 3u;
    }));
    mac::sim::Permissions::shared().setGranted(mac::sim::Permissions::Kind::accessibility, true);
    runFor(0);
    ListBuilding::begin();
    EXPECT_EQ(callsOf(everyFact), 3u);
    EXPECT_EQ(callsOf(everyFact), 0u);
}

TEST_F(ApplicationWindowModelTest, ActivatingBringsTheApplicationForwardAndRaisesTheWindowLater) {
    auto t = trackOne("Notes", "Note");
    auto other = launch("Mail");
    openWindow(other, "Inbox");
    machine().setFrontmostProcess(other);
    t.window->operateWithType(OperateButtonType::activate);
    EXPECT_EQ(machine().frontmostProcess(), t.pid);
    runFor(0.04);
    EXPECT_EQ(actions(), std::vector<std::string>{});
    runFor(0.02);
    EXPECT_EQ(actions(), std::vector<std::string>{"AXWindow AXRaise"});

    // With its application model gone the window is still raised, and nothing is activated.
    machine().setFrontmostProcess(other);
    t.app.reset();
    t.window->operateWithType(OperateButtonType::activate);
    EXPECT_EQ(machine().frontmostProcess(), other);
    runFor(0.06);
    EXPECT_EQ(actions(), (std::vector<std::string>{"AXWindow AXRaise", "AXWindow AXRaise"}));
}

// A raise leaves a minimised window minimised: activating one de-minimises it once it is raised, so
// it comes forward. An application that does not answer is asked for the raise alone.
TEST_F(ApplicationWindowModelTest, ActivatingAMinimisedWindowDeminimisesIt) {
    auto t = trackOne("Notes", "Note", [](mac::sim::Window& w) { w.minimized = true; });
    t.window->operateWithType(OperateButtonType::activate);
    runFor(2);
    EXPECT_FALSE(simWindow(t.number)->minimized);
    EXPECT_EQ(actions(), (std::vector<std::string>{"AXWindow AXRaise", "AXWindow AXMinimized false"}));

    machine().windowServer().update(t.number, [](mac::sim::Window& w) { w.minimized = true; });
    runFor(1);
    auto& ax = mac::sim::AccessibilityServer::shared();
    ax.setHung(t.pid, true);
    auto calls = ax.callCount();
    t.window->operateWithType(OperateButtonType::activate);
    runFor(0.1);
    EXPECT_EQ(ax.callCount() - calls, 1u);
    EXPECT_TRUE(simWindow(t.number)->minimized);
}

TEST_F(ApplicationWindowModelTest, MinimiseAndFullScreenToggleAndAnUnreadableStateCountsAsOff) {
    auto t = trackOne("Notes", "Note");
    t.window->operateWithType(OperateButtonType::mini);
    runFor(2);
    EXPECT_TRUE(simWindow(t.number)->minimized);
    t.window->performSelector("operateWithType:", mac::Value(std::uint64_t(2)));  // the same, by selector and raw byte
    runFor(2);
    EXPECT_FALSE(simWindow(t.number)->minimized);

    fail(t.pid, 0, "AXFullScreen", mac::sim::AXFault::Call::read);
    t.window->operateWithType(OperateButtonType::fullscreen);
    runFor(2);
    EXPECT_TRUE(simWindow(t.number)->fullScreen);
    t.window->performSelector("operateWithType:", mac::Value(std::uint64_t(9)));  // no such operation
    EXPECT_EQ(actions().size(), 3u);
}

TEST_F(ApplicationWindowModelTest, ClosingAFullScreenWindowLeavesFullScreenAndPressesTheCloseButtonAtOnce) {
    auto t = trackOne("Notes", "Note", [](mac::sim::Window& w) { w.fullScreen = true; });
    t.window->closeWindow();
    EXPECT_EQ(actions(), (std::vector<std::string>{"AXWindow AXFullScreen false", "AXButton AXPress"}));
    runFor(2);
    EXPECT_FALSE(simWindow(t.number));
}

TEST_F(ApplicationWindowModelTest, ClosingWithoutACloseButtonPressesTheMenuCommandAfterTheRaise) {
    auto t = trackOne("Notes", "Note", [](mac::sim::Window& w) { w.buttons.close = false; },
                      fileMenu("Close", "W", 0, true, MenuItem::Action::close));
    auto other = launch("Mail");
    machine().setFrontmostProcess(other);
    t.window->closeWindow();
    EXPECT_EQ(machine().frontmostProcess(), t.pid);
    runFor(0.06);
    EXPECT_EQ(actions(), std::vector<std::string>{"AXWindow AXRaise"});
    runFor(0.13);
    EXPECT_TRUE(simWindow(t.number));
    runFor(0.02);
    EXPECT_EQ(actions(), (std::vector<std::string>{"AXWindow AXRaise", "AXMenuItem AXPress"}));
    EXPECT_FALSE(simWindow(t.number));
}

// The Close command acts on the focused window: when the raise did not make this window the
// focused one, nothing is pressed and the other window stays open.
TEST_F(ApplicationWindowModelTest, TheCloseCommandIsPressedOnlyWhenThisWindowHasTheFocus) {
    auto t = trackOne("Notes", "Note", [](mac::sim::Window& w) { w.buttons.close = false; },
                      fileMenu("Close", "W", 0, true, MenuItem::Action::close));
    auto front = openWindow(t.pid, "In front");
    fail(t.pid, t.number, "AXRaise");
    t.window->closeWindow();
    runFor(1);
    EXPECT_TRUE(simWindow(front));
    EXPECT_TRUE(simWindow(t.number));
    EXPECT_EQ(actions(), std::vector<std::string>{"AXWindow AXRaise"});
}

TEST_F(ApplicationWindowModelTest, QuittingAnnouncesTheWindowModel) {
    auto t = trackOne("Notes", "Note");
    std::vector<mac::ObjectRef> objects;
    auto token = mac::NSNotificationCenter::defaultCenter()->addObserverForName(
        NSNotificationNameTerminateApp, nullptr, nullptr, [&](const auto& n) { objects.push_back(n->object()); });
    t.window->operateWithType(OperateButtonType::quit);
    EXPECT_EQ(objects, std::vector<mac::ObjectRef>{t.window});
    EXPECT_FALSE(runningApp(t.pid));
    mac::NSNotificationCenter::defaultCenter()->removeObserver(token.get());
}

TEST_F(ApplicationWindowModelTest, AMoveRecordsTheMouseBeforeItIsReported) {
    auto t = trackOne("Notes", "Note");
    std::vector<std::string> seen;
    t.window->setNotificationHandler([&](const std::shared_ptr<ApplicationWindowModel>& w, WindowType type) {
        seen.push_back(std::to_string(int(type)) + (w->lastMousePoint() ? " with point" : ""));
    });
    EXPECT_FALSE(t.window->lastMousePoint());
    machine().windowServer().setPointerLocation({300, 200});
    machine().windowServer().update(t.number, [](mac::sim::Window& w) { w.frame.origin.x += 50; });
    machine().windowServer().update(t.number, [](mac::sim::Window& w) { w.title = "Renamed"; });
    runFor(0);
    EXPECT_EQ(seen, (std::vector<std::string>{std::to_string(int(WindowType::moved)) + " with point",
                                              std::to_string(int(WindowType::titleChanged)) + " with point"}));
    EXPECT_EQ(t.window->lastMousePoint(), mac::NSEvent::mouseLocation());
}

TEST_F(ApplicationWindowModelTest, IconIsTheApplicationsAt128Points) {
    auto t = trackOne("Notes", "Note");
    auto icon = t.window->icon();
    EXPECT_EQ(icon->size(), (mac::CGSize{128, 128}));
    ASSERT_EQ(icon->representations().size(), 1u);
    EXPECT_EQ(icon->representations()[0]->pixelsWide(), 256);
    // Without its application model the icon comes from the window's process.
    t.app.reset();
    EXPECT_EQ(t.window->icon()->representations()[0]->pixelsWide(), 256);
}

}  // namespace
}  // namespace zorvo
