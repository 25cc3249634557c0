#include "Main/Display/model/ApplicationModel.h"

#include "AppKit/NSWorkspace.h"
#include "ApplicationServices/AXError.h"
#include "Classes/Main/Display/model/ModelTest.h"
#include "Dispatch/Clock.h"
#include "Foundation/MachineBundles.h"
#include "Foundation/NSNotificationCenter.h"
#include "Scenario/Scenario.h"
#include "Sim/AccessibilityServer.h"
#include "Sim/FilePanels.h"
#include "Sim/Permissions.h"

namespace zorvo {
namespace {

using Type = ApplicationNotificationType;
using Outcome = mac::sim::Process::TerminateOutcome;

class ApplicationModelTest : public test::ModelTest {
protected:
    // The quit notices posted on the default centre: their objects.
    std::vector<mac::ObjectRef> quitNotices;
    void SetUp() override {
        ModelTest::SetUp();
        token_ = mac::NSNotificationCenter::defaultCenter()->addObserverForName(
            NSNotificationNameTerminateApp, nullptr, nullptr, [this](const auto& n) {
                auto app = (*n->userInfo())[kTerminateAppRunningAppKey].template objectAs<mac::NSRunningApplication>();
                EXPECT_TRUE(app);
                quitNotices.push_back(n->object());
            });
    }
    void TearDown() override {
        mac::NSNotificationCenter::defaultCenter()->removeObserver(token_.get());
        ModelTest::TearDown();
    }

private:
    mac::ObjectRef token_;
};

TEST_F(ApplicationModelTest, WindowsAreAcceptedByNumberHeightAndTitle) {
    struct Case {
        const char* name;
        const char* appName;
        const char* title;
        double height;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"exactly 40 points high", "Notes", "Tall enough?", 40, false},
        {"41 points high with a title", "Notes", "Note", 41, true},
        {"untitled in a named application", "Notes", "", 41, true},
        {"untitled in a nameless application, taller than 37", "", "", 41, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto pid = launch(c.appName);
        auto number = openWindow(pid, c.title, c.height);
        auto model = track(pid);
        model->getWindows();
        EXPECT_EQ(numbers(*model), c.accepted ? std::vector<std::uint32_t>{number} : std::vector<std::uint32_t>{});
        machine().endProcess(pid);
        runFor(0);
    }
}

TEST_F(ApplicationModelTest, AddWindowRefusesAnUntitledLowWindowAndDuplicates) {
    auto pid = launch("");
    auto low = openWindow(pid, "", 30);
    auto model = track(pid);
    auto elements = model->elementWrapper()->elementsValue("AXWindows");
    ASSERT_TRUE(elements && elements->size() == 1u);
    auto window = ApplicationWindowModel::make(model, elements->front());
    EXPECT_EQ(window->windowNumber(), low);
    EXPECT_EQ(window->title(), "");
    EXPECT_FALSE(model->addWindow(window));

    auto titled = launch("Notes");
    openWindow(titled, "Note");
    auto notes = track(titled);
    notes->getWindows();
    auto first = numbers(*notes);
    ASSERT_EQ(first.size(), 1u);
    notes->getWindows();  // every window again is a duplicate
    EXPECT_EQ(numbers(*notes), first);
    EXPECT_FALSE(notes->addWindow(ApplicationWindowModel::make(notes, notes->windows()[0]->element())));
}

// A window the application no longer lists stays until its destruction is reported, and its
// removal is reported twice (by the removal and by the window's own handler).
TEST_F(ApplicationModelTest, AnUnlistedWindowStaysUntilItsDestructionIsReported) {
    auto pid = launch("Notes");
    auto kept = openWindow(pid, "Kept");
    auto closing = openWindow(pid, "Closing");
    auto model = track(pid);
    model->getWindows();
    ASSERT_EQ(numbers(*model), (std::vector<std::uint32_t>{closing, kept}));

    machine().removeWindow(closing);
    model->getWindows();  // before the notice arrives: no longer listed, still kept (its number now reads as 0)
    EXPECT_EQ(numbers(*model), (std::vector<std::uint32_t>{0, kept}));
    reports.clear();
    runFor(0);
    EXPECT_EQ(numbers(*model), (std::vector<std::uint32_t>{kept}));
    EXPECT_EQ(std::count(reports.begin(), reports.end(), Type::other), 2);
}

// A window that cannot hear of its destruction (the notice could not be registered) is dropped at
// the next read once it is gone, instead of staying for ever.
TEST_F(ApplicationModelTest, AWindowDeafToItsDestructionIsDroppedOnceGone) {
    auto pid = launch("Notes");
    auto kept = openWindow(pid, "Kept");
    auto closing = openWindow(pid, "Closing");
    fail(pid, closing, mac::kAXUIElementDestroyedNotification, mac::sim::AXFault::Call::observe, mac::kAXErrorFailure);
    auto model = track(pid);
    model->getWindows();
    ASSERT_EQ(numbers(*model), (std::vector<std::uint32_t>{closing, kept}));

    machine().removeWindow(closing);
    runFor(0);
    EXPECT_EQ(numbers(*model), (std::vector<std::uint32_t>{0, kept}));  // no notice came
    model->getWindows();
    EXPECT_EQ(numbers(*model), (std::vector<std::uint32_t>{kept}));
}

TEST_F(ApplicationModelTest, FocusIsStampedOnlyWhileTheApplicationIsFrontmost) {
    auto pid = launch("Notes");
    auto back = openWindow(pid, "Back");
    auto front = openWindow(pid, "Front");
    auto other = launch("Mail");
    openWindow(other, "Inbox");
    machine().setFrontmostProcess(other);
    auto model = track(pid);
    model->getWindows();
    runFor(1);
    reports.clear();

    // Focus moves inside the application while another one is in front: reported, not stamped.
    machine().windowServer().orderFront(back);
    runFor(0);
    EXPECT_EQ(reports, (std::vector<Type>{Type::mainWindowChanged, Type::focusedWindowChanged}));
    for (const auto& w : model->windows()) EXPECT_FALSE(w->lastFocusedTimeInterval());

    // Activation stamps the focused window with the current time, at every notice.
    reports.clear();
    double activatedAt = mac::Clock::wallTime();
    machine().setFrontmostProcess(pid);
    ASSERT_TRUE(runUntil([&] { return !reports.empty(); }));
    EXPECT_EQ(reports.front(), Type::activated);
    ASSERT_EQ(numbers(*model), (std::vector<std::uint32_t>{front, back}));
    EXPECT_FALSE(model->windows()[0]->lastFocusedTimeInterval());
    EXPECT_EQ(model->windows()[1]->lastFocusedTimeInterval(), activatedAt);

    runFor(2);
    machine().windowServer().orderFront(front);
    runFor(0);
    EXPECT_EQ(model->windows()[0]->lastFocusedTimeInterval(), activatedAt + 2);
    EXPECT_EQ(model->windows()[1]->lastFocusedTimeInterval(), activatedAt);
}

// The application in front when it starts being tracked has its focused window stamped, so the
// first switch knows which window is in front; one in the back has its windows read when it first
// comes forward.
TEST_F(ApplicationModelTest, TheFocusedWindowIsStampedBeforeTheFirstSwitchReadsTheWindows) {
    auto pid = launch("Notes");
    auto back = openWindow(pid, "Back");
    auto front = openWindow(pid, "Front");
    machine().setFrontmostProcess(pid);
    auto model = track(pid);
    ASSERT_EQ(numbers(*model), (std::vector<std::uint32_t>{front, back}));
    EXPECT_EQ(model->windows()[0]->lastFocusedTimeInterval(), mac::Clock::wallTime());
    EXPECT_FALSE(model->windows()[1]->lastFocusedTimeInterval());

    auto background = launch("Mail");
    auto inbox = openWindow(background, "Inbox");
    auto mail = track(background);
    EXPECT_TRUE(mail->windows().empty());

    // Its windows are read when it first comes forward, so its focus is not lost before the first
    // switch.
    runFor(1);
    machine().setFrontmostProcess(background);
    runFor(0);
    ASSERT_EQ(numbers(*mail), (std::vector<std::uint32_t>{inbox}));
    EXPECT_EQ(mail->windows()[0]->lastFocusedTimeInterval(), mac::Clock::wallTime());
}

TEST_F(ApplicationModelTest, ANewWindowIsReadHalfASecondLaterThenStampedAndReported) {
    auto pid = launch("Notes");
    machine().setFrontmostProcess(pid);
    auto model = track(pid);
    runFor(1);
    reports.clear();
    auto number = openWindow(pid, "New");
    runFor(0.49);
    EXPECT_TRUE(model->windows().empty());
    EXPECT_EQ(std::count(reports.begin(), reports.end(), Type::windowCreated), 0);
    double due = mac::Clock::wallTime() + 0.01;
    runFor(0.02);
    ASSERT_EQ(numbers(*model), (std::vector<std::uint32_t>{number}));
    EXPECT_EQ(reports.back(), Type::windowCreated);
    ASSERT_TRUE(model->windows()[0]->lastFocusedTimeInterval());
    EXPECT_NEAR(*model->windows()[0]->lastFocusedTimeInterval(), due, 1e-6);
}

TEST_F(ApplicationModelTest, FinishingTheLaunchReadsTheWindowsHalfASecondLater) {
    mac::sim::Process slow;
    slow.bundleIdentifier = "com.example.slow";
    slow.localizedName = "Slow";
    slow.finishedLaunching = false;
    auto pid = machine().addProcess(slow);
    openWindow(pid, "Ready");
    auto model = track(pid);
    runFor(1);
    EXPECT_TRUE(model->windows().empty());
    machine().setProcessFinishedLaunching(pid);
    runFor(0.49);
    EXPECT_TRUE(model->windows().empty());
    runFor(0.02);
    EXPECT_EQ(model->windows().size(), 1u);
}

TEST_F(ApplicationModelTest, HidingAndShowingAreReported) {
    auto pid = launch("Notes");
    openWindow(pid, "Note");
    auto model = track(pid);
    runFor(0);
    reports.clear();
    runningApp(pid)->hide();
    runFor(0);
    runningApp(pid)->unhide();
    runFor(0);
    EXPECT_EQ(reports, (std::vector<Type>{Type::hidden, Type::shown}));
}

// Every way a quit can go: announced when the application has ended, whoever ended it; a refusal
// is overruled; a quit the user cancels leaves the application tracked until it really ends.
TEST_F(ApplicationModelTest, QuitPaths) {
    struct Case {
        const char* name;
        Outcome outcome;
        bool alreadyGone;
        bool announcedAtOnce;
    };
    const std::vector<Case> cases = {
        {"already terminated", Outcome::quits, true, true},
        {"quits", Outcome::quits, false, true},
        {"refuses, then is forced", Outcome::refuses, false, true},
        {"asks and the user cancels", Outcome::asksAndStays, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        quitNotices.clear();
        auto pid = launch("Mail", [&](mac::sim::Process& p) { p.terminateOutcome = c.outcome; });
        auto model = track(pid);
        if (c.alreadyGone) machine().endProcess(pid);
        model->quitApp();
        runFor(0);
        EXPECT_EQ(quitNotices, c.announcedAtOnce ? std::vector<mac::ObjectRef>{model} : std::vector<mac::ObjectRef>{});
        EXPECT_EQ(runningApp(pid) != nullptr, !c.announcedAtOnce);
        if (c.announcedAtOnce) continue;
        // Still running and tracked; once the user quits it for real, the quit is announced.
        machine().endProcess(pid);
        runFor(0);
        EXPECT_EQ(quitNotices, std::vector<mac::ObjectRef>{model});
    }
}

TEST_F(ApplicationModelTest, OpeningStartsTheApplicationByItsBundle) {
    auto pid = launch("Notes");
    auto model = track(pid);
    model->openApp();
    ASSERT_EQ(mac::NSWorkspace::shared()->openedURLs().size(), 1u);
    EXPECT_EQ(mac::NSWorkspace::shared()->openedURLs()[0].path(), "/Applications/Notes.app");
    machine().endProcess(pid);
    model->openApp();  // terminated: nothing
    EXPECT_EQ(mac::NSWorkspace::shared()->openedURLs().size(), 1u);

    // On an external volume the folder access comes first: declined, nothing opens.
    mac::sim::installBundle("/Volumes/Stick/Tool.app", mac::Dictionary{{"CFBundleIdentifier", "com.example.tool"}});
    mac::sim::Process tool;
    tool.bundleIdentifier = "com.example.tool";
    tool.bundlePath = "/Volumes/Stick/Tool.app";
    auto onVolume = track(machine().addProcess(tool));
    mac::sim::FilePanels::shared().pushAnswer(mac::sim::PanelAnswer::cancel());
    onVolume->openApp();
    runFor(1);
    EXPECT_EQ(mac::NSWorkspace::shared()->openedURLs().size(), 1u);
    // Granted: the application opens once the user has chosen the volumes' folder.
    mac::sim::FilePanels::shared().pushAnswer(mac::sim::PanelAnswer::choose("/Volumes"));
    onVolume->openApp();
    runFor(1);
    ASSERT_EQ(mac::NSWorkspace::shared()->openedURLs().size(), 2u);
    EXPECT_EQ(mac::NSWorkspace::shared()->openedURLs()[1].path(), "/Volumes/Stick/Tool.app");
}

// An application that quits between two Accessibility calls, a window closed between them, a hung
// application and trust withdrawn: the model stays consistent and nothing crashes.
TEST_F(ApplicationModelTest, FailuresBetweenCallsLeaveAConsistentModel) {
    auto pid = launch("Notes");
    auto first = openWindow(pid, "First");
    auto second = openWindow(pid, "Second");
    machine().setFrontmostProcess(pid);
    auto model = track(pid);
    ASSERT_EQ(model->windows().size(), 2u);

    // The second window's size read finds it gone although "AXWindows" still listed it.
    auto& ax = mac::sim::AccessibilityServer::shared();
    machine().removeWindow(first);
    fail(pid, second, "AXSize", mac::sim::AXFault::Call::read, mac::kAXErrorInvalidUIElement);
    model->getWindows();
    EXPECT_EQ(numbers(*model), (std::vector<std::uint32_t>{second, 0}));  // both stay until destroyed
    runFor(0);
    EXPECT_EQ(numbers(*model), (std::vector<std::uint32_t>{second}));
    ax.clearFaults();

    // A hung application answers nothing: the list empties, the stamp is skipped.
    ax.setHung(pid, true);
    model->getWindows();
    EXPECT_TRUE(model->windows().empty());
    model->stampFocusedWindow();
    ax.setHung(pid, false);
    model->getWindows();
    EXPECT_EQ(numbers(*model), (std::vector<std::uint32_t>{second}));

    // The application quits between reading its windows and stamping the focus.
    machine().endProcess(pid);
    model->stampFocusedWindow();
    model->getWindows();
    EXPECT_TRUE(model->windows().empty());
    runFor(1);
    model->quitApp();
    EXPECT_EQ(quitNotices.size(), 1u);
}

// Observers registered while the tool was not trusted hear nothing; once the user grants trust,
// wherever that happens, they are registered afresh and the focus is recorded.
TEST_F(ApplicationModelTest, ObserversBecomeLiveWhenTrustIsGranted) {
    auto& permissions = mac::sim::Permissions::shared();
    permissions.setGranted(mac::sim::Permissions::Kind::accessibility, false);
    auto pid = launch("Notes");
    openWindow(pid, "Note");
    auto model = track(pid);
    runFor(0);
    auto untrusted = model->observer();
    permissions.setGranted(mac::sim::Permissions::Kind::accessibility, true);
    // The system's notice travels over the session bus when there is one.
    ASSERT_TRUE(runUntil([&] { return model->observer() != untrusted; }));
    model->getWindows();
    reports.clear();
    machine().setFrontmostProcess(pid);
    ASSERT_TRUE(runUntil([&] { return !reports.empty(); }));
    EXPECT_EQ(reports.front(), Type::activated);
    ASSERT_EQ(model->windows().size(), 1u);
    EXPECT_TRUE(model->windows()[0]->lastFocusedTimeInterval());
}

// The application in front when it was tracked without trust could not have its windows read then:
// once trust comes, its next focus change reads them and is stamped, before any switch reads them.
TEST_F(ApplicationModelTest, TheApplicationInFrontBeforeTrustIsStampedOnceTrustIsGranted) {
    auto& permissions = mac::sim::Permissions::shared();
    permissions.setGranted(mac::sim::Permissions::Kind::accessibility, false);
    auto pid = launch("Notes");
    auto back = openWindow(pid, "Back");
    openWindow(pid, "Front");
    machine().setFrontmostProcess(pid);
    auto model = track(pid);
    ASSERT_TRUE(model->windows().empty());
    auto untrusted = model->observer();
    permissions.setGranted(mac::sim::Permissions::Kind::accessibility, true);
    ASSERT_TRUE(runUntil([&] { return model->observer() != untrusted; }));

    machine().windowServer().orderFront(back);
    runFor(0);
    ASSERT_EQ(model->windows().size(), 2u);
    EXPECT_EQ(model->windows()[0]->windowNumber(), back);
    EXPECT_TRUE(model->windows()[0]->lastFocusedTimeInterval());
}

TEST_F(ApplicationModelTest, AModelThatIsGoneHearsNothing) {
    auto pid = launch("Notes");
    openWindow(pid, "Note");
    auto model = track(pid);
    model->getWindows();
    std::weak_ptr<ApplicationModel> weak = model;
    model.reset();
    EXPECT_TRUE(weak.expired());
    reports.clear();
    machine().setFrontmostProcess(pid);
    openWindow(pid, "Another");
    runFor(1);
    EXPECT_TRUE(reports.empty());
}

// A launch as the scenario's timeline plays it: started still launching, its windows come with the
// end of the launch and are read half a second later; hiding and quitting follow.
TEST_F(ApplicationModelTest, AScenarioLaunchIsFollowedFromStartToQuit) {
    auto scenario = mac::sim::Scenario::parse(R"({
      "applications": [{"bundleIdentifier": "com.example.notes", "name": "Notes", "running": false,
                        "windows": [{"title": "Note", "frame": [0, 0, 400, 300]}, {"title": "Palette", "frame": [0, 0, 200, 30]}]}],
      "timeline": [
        {"at": 1, "type": "launchApp", "bundleIdentifier": "com.example.notes", "finished": false},
        {"at": 2, "type": "finishLaunch", "bundleIdentifier": "com.example.notes"},
        {"at": 3, "type": "hideApp", "bundleIdentifier": "com.example.notes"},
        {"at": 4, "type": "quitApp", "bundleIdentifier": "com.example.notes"}
      ]})");
    ASSERT_TRUE(scenario) << scenario.error();
    scenario->apply(machine());
    scenario->scheduleTimeline({});
    runFor(1);
    auto notes = mac::NSWorkspace::shared()->frontmostApplication();
    ASSERT_TRUE(notes && !notes->isFinishedLaunching());
    auto model = track(notes->processIdentifier());
    EXPECT_TRUE(model->windows().empty());
    runFor(1.4);
    EXPECT_TRUE(model->windows().empty());
    runFor(0.2);
    ASSERT_EQ(model->windows().size(), 1u);  // the palette is too low
    EXPECT_EQ(model->windows()[0]->title(), "Note");
    reports.clear();
    runFor(1);
    EXPECT_EQ(reports, std::vector<Type>{Type::hidden});
    runFor(1);
    EXPECT_TRUE(notes->isTerminated());
    model->quitApp();  // already gone: still announced
    EXPECT_EQ(quitNotices, std::vector<mac::ObjectRef>{model});
}

}  // namespace
}  // namespace zorvo
