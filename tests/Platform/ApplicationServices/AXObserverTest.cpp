/*
 * Tests AXObserver registration and delivery against the simulated accessibility server. The
 * fixture starts Notes with windows First and Second side by side, and Mail with Letter, with
 * Notes frontmost. observe creates an observer whose callback appends each notice and its
 * element's window number to heard, registers the names on an element and puts the observer's
 * source on the main run loop. take runs that loop once, then returns and clears heard, so each
 * check sees only what was delivered since the previous take.
 */
#include "ApplicationServices/AXObserver.h"

#include "Platform/ApplicationServices/AXFixture.h"
#include "Dispatch/Clock.h"
#include "Dispatch/RunLoop.h"

using namespace mac;

namespace {

// What an observer heard: the notice and the window it named (0 for the application).
struct Heard {
    std::string notice;
    std::uint32_t window;
    // Both fields must match, including a window number of 0.
    bool operator==(const Heard& o) const { return notice == o.notice && window == o.window; }
};
// Lets the test framework print a Heard in failure messages as the notice followed by the window
// number.
std::ostream& operator<<(std::ostream& out, const Heard& h) { return out << h.notice << " " << h.window; }

class AXObserverTest : public test::AXFixture {
protected:
    void SetUp() override {
        AXFixture::SetUp();
        notes = addApp("Notes");
        first = addWindow(notes, "First", CGRect::make(0, 0, 100, 100));
        // Second is added after First, so it starts in front; raising First later makes Second the
        // back window.
        second = addWindow(notes, "Second", CGRect::make(200, 0, 100, 100));
        mail = addApp("Mail");
        letter = addWindow(mail, "Letter", CGRect::make(400, 0, 100, 100));
        // Notes starts frontmost, so the first activation change is a switch from Notes to Mail.
        machine().setFrontmostProcess(notes);
    }

    // An observer of the application that records every notice it hears into `heard`.
    AXObserverRef observe(std::int32_t pid, const std::vector<const char*>& names, AXUIElementRef element = nullptr) {
        AXObserverRef observer;
        EXPECT_EQ(AXObserverCreate(
                      pid,
                      [](const AXObserverRef&, const AXUIElementRef& e, const std::string& name, void* refcon) {
                          // refcon is the address of heard given at registration, so every
                          // registration made here writes into the same list.
                          static_cast<std::vector<Heard>*>(refcon)->push_back({name, e->windowNumber()});
                      },
                      &observer),
                  kAXErrorSuccess);
        // Without an element, the names are registered on the application element.
        if (!element) element = AXUIElementCreateApplication(pid);
        for (const char* name : names) EXPECT_EQ(AXObserverAddNotification(observer, element, name, &heard), kAXErrorSuccess) << name;
        // Notices are only delivered once the source is on the main run loop, and only in the
        // default mode it is added for.
        RunLoop::main().addSource(AXObserverGetRunLoopSource(observer), RunLoopDefaultMode);
        return observer;
    }
    std::vector<Heard> take() {
        // One pass of the main run loop delivers whatever was queued.
        runFor(0);
        return std::exchange(heard, {});
    }

    // Registered on the application element; kWindowNotices are registered on a single window.
    const std::vector<const char*> kApplicationNotices = {
        kAXWindowCreatedNotification,        kAXApplicationActivatedNotification, kAXApplicationDeactivatedNotification,
        kAXMainWindowChangedNotification,    kAXFocusedWindowChangedNotification, kAXApplicationHiddenNotification,
        kAXApplicationShownNotification};
    const std::vector<const char*> kWindowNotices = {kAXWindowMovedNotification,          kAXWindowResizedNotification,
                                                     kAXTitleChangedNotification,         kAXWindowMiniaturizedNotification,
                                                     kAXWindowDeminiaturizedNotification, kAXUIElementDestroyedNotification};

    std::int32_t notes = 0, mail = 0;
    std::uint32_t first = 0, second = 0, letter = 0;
    std::vector<Heard> heard;
};

TEST_F(AXObserverTest, ActivationNoticesComeInTheirFixedOrder) {
    auto notesObserver = observe(notes, kApplicationNotices);
    auto mailObserver = observe(mail, kApplicationNotices);
    machine().setFrontmostProcess(mail);
    // Each observer hears its own in order; between observers, sources run in the order they were added.
    EXPECT_EQ(take(), (std::vector<Heard>{{kAXApplicationDeactivatedNotification, 0}, {kAXApplicationActivatedNotification, 0}}));

    // Raising a window from behind moves the focus inside its application.
    EXPECT_EQ(AXUIElementPerformAction(window(notes, first), kAXRaiseAction), kAXErrorSuccess);
    // Mail stays frontmost, so raising a Notes window brings no activation notice, only Notes'
    // main and focused window changes.
    EXPECT_EQ(take(), (std::vector<Heard>{{kAXMainWindowChangedNotification, first}, {kAXFocusedWindowChangedNotification, first}}));

    // A click on Notes' back window: the activation first, then the focus.
    mailObserver.reset();
    // (250, 50) lies inside Second's frame, which spans 200 to 300 across, and outside First's.
    machine().click(CGPoint{250, 50});
    runFor(0);  // the click brings its window forward as it is routed, on the main run loop
    ASSERT_EQ(machine().frontmostProcess(), notes);
    EXPECT_EQ(take(), (std::vector<Heard>{{kAXApplicationActivatedNotification, 0},
                                          {kAXMainWindowChangedNotification, second},
                                          {kAXFocusedWindowChangedNotification, second}}));
}

TEST_F(AXObserverTest, WindowChangesEachSendTheirNotice) {
    auto appObserver = observe(notes, kApplicationNotices);
    // Window notices are registered on First only, so changes to Second go unheard below.
    auto windowObserver = observe(notes, kWindowNotices, window(notes, first));
    auto& ws = machine().windowServer();
    struct Case {
        const char* name;
        std::function<void()> change;
        std::vector<Heard> expected;
    };
    std::vector<Case> cases = {
        {"move", [&] { ws.update(first, [](sim::Window& w) { w.frame.origin = {1, 2}; }); }, {{kAXWindowMovedNotification, first}}},
        {"resize", [&] { ws.update(first, [](sim::Window& w) { w.frame.size = {90, 80}; }); }, {{kAXWindowResizedNotification, first}}},
        {"move and resize",
         [&] { ws.update(first, [](sim::Window& w) { w.frame = CGRect::make(3, 4, 95, 85); }); },
         {{kAXWindowMovedNotification, first}, {kAXWindowResizedNotification, first}}},
        {"retitle", [&] { ws.update(first, [](sim::Window& w) { w.title = "Renamed"; }); }, {{kAXTitleChangedNotification, first}}},
        {"another window's change is not heard", [&] { ws.update(second, [](sim::Window& w) { w.title = "x"; }); }, {}},
        {"minimise the back window", [&] { ws.update(first, [](sim::Window& w) { w.minimized = true; }); },
         {{kAXWindowMiniaturizedNotification, first}}},
        {"de-minimise", [&] { ws.update(first, [](sim::Window& w) { w.minimized = false; }); },
         {{kAXWindowDeminiaturizedNotification, first}}},
        {"open", [&] { addWindow(notes, "Third"); },
         {{kAXWindowCreatedNotification, 0}, {kAXMainWindowChangedNotification, 0}, {kAXFocusedWindowChangedNotification, 0}}},
        {"close", [&] { machine().removeWindow(first); }, {{kAXUIElementDestroyedNotification, first}}},
        {"hide", [&] { machine().setProcessHidden(notes, true); }, {{kAXApplicationHiddenNotification, 0}}},
        {"show", [&] { machine().setProcessHidden(notes, false); }, {{kAXApplicationShownNotification, 0}}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases change the same windows in turn, so each starts from the state the previous
        // one left; First is closed only near the end.
        c.change();
        auto got = take();
        // The new window's number is not known in advance: compare notices, and the window where known.
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].notice, c.expected[i].notice);
            if (c.expected[i].window) {
                EXPECT_EQ(got[i].window, c.expected[i].window);
            }
        }
    }
    Value windows;
    AXUIElementCopyAttributeValue(AXUIElementCreateApplication(notes), kAXWindowsAttribute, &windows);
    // First was closed, which leaves Second and the new Third.
    EXPECT_EQ(numbers(windows).size(), 2u);
}

TEST_F(AXObserverTest, MinimisingAndFullScreenThroughAccessibilityAreHeardWhenTheAnimationEnds) {
    auto observer = observe(notes, kWindowNotices, window(notes, second));
    // The minimise animation is held for half a second, so its notice comes only once the loop has
    // run that long.
    server().setMinimizeDelay(0.5);
    EXPECT_EQ(AXUIElementSetAttributeValue(window(notes, second), kAXMinimizedAttribute, true), kAXErrorSuccess);
    EXPECT_TRUE(take().empty());
    // After 0.5 seconds the animation has ended and the notice is delivered.
    runFor(0.5);
    EXPECT_EQ(take(), (std::vector<Heard>{{kAXWindowMiniaturizedNotification, second}}));

    // Full screen fills the screen: the window moves and grows.
    server().setFullScreenDelay(0.2);
    // Going full screen takes 0.2 seconds: after 0.1 nothing is heard, and after 0.2 the window
    // has moved and resized.
    EXPECT_EQ(AXUIElementSetAttributeValue(window(notes, second), kAXFullScreenAttribute, true), kAXErrorSuccess);
    runFor(0.1);
    EXPECT_TRUE(take().empty());
    runFor(0.1);
    EXPECT_EQ(take(), (std::vector<Heard>{{kAXWindowMovedNotification, second}, {kAXWindowResizedNotification, second}}));
}

TEST_F(AXObserverTest, CallbacksRunOnlyInTheModeTheSourceWasAddedFor) {
    auto observer = observe(notes, kApplicationNotices);
    machine().setProcessHidden(notes, true);
    // Running the main loop in the modal panel mode leaves the default-mode source unserviced, so
    // the hidden notice stays queued until the next take.
    RunLoop::main().runMode(ModalPanelRunLoopMode, Clock::monotonic());
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(take(), (std::vector<Heard>{{kAXApplicationHiddenNotification, 0}}));

    // Removing the registration drops what was queued for it; a gone observer hears nothing.
    machine().setProcessHidden(notes, false);
    // The shown notice queued by the change just above goes with this registration.
    EXPECT_EQ(AXObserverRemoveNotification(observer, AXUIElementCreateApplication(notes), kAXApplicationShownNotification), kAXErrorSuccess);
    EXPECT_TRUE(take().empty());
    machine().setProcessHidden(notes, true);
    // Destroying the observer drops the hidden notice queued just before.
    observer.reset();
    EXPECT_TRUE(take().empty());
}

TEST_F(AXObserverTest, RegistrationErrors) {
    AXObserverRef observer;
    // The cases run in order against this one observer and share its state, so the duplicate is
    // only reported after the first registration succeeded.
    ASSERT_EQ(AXObserverCreate(notes, [](const AXObserverRef&, const AXUIElementRef&, const std::string&, void*) {}, &observer), kAXErrorSuccess);
    auto app = AXUIElementCreateApplication(notes);
    struct Case {
        const char* name;
        std::function<AXError()> call;
        AXError expected;
    };
    std::vector<Case> cases = {
        {"first registration", [&] { return AXObserverAddNotification(observer, app, kAXWindowCreatedNotification, nullptr); }, kAXErrorSuccess},
        {"the same again", [&] { return AXObserverAddNotification(observer, app, kAXWindowCreatedNotification, nullptr); },
         kAXErrorNotificationAlreadyRegistered},
        {"unknown notice", [&] { return AXObserverAddNotification(observer, app, "AXNothing", nullptr); }, kAXErrorNotificationUnsupported},
        {"application notice on a window",
         [&] { return AXObserverAddNotification(observer, window(notes, first), kAXApplicationActivatedNotification, nullptr); },
         kAXErrorNotificationUnsupported},
        {"closed window",
         [&] {
             // Closed before registering, so the element no longer refers to a live window.
             machine().removeWindow(second);
             return AXObserverAddNotification(observer, window(notes, second), kAXWindowMovedNotification, nullptr);
         },
         kAXErrorInvalidUIElement},
        {"another process's element",
         [&] { return AXObserverAddNotification(observer, AXUIElementCreateApplication(mail), kAXWindowCreatedNotification, nullptr); },
         kAXErrorIllegalArgument},
        {"not registered", [&] { return AXObserverRemoveNotification(observer, app, kAXApplicationHiddenNotification); },
         kAXErrorNotificationNotRegistered},
        {"removed", [&] { return AXObserverRemoveNotification(observer, app, kAXWindowCreatedNotification); }, kAXErrorSuccess},
        {"untrusted",
         [&] {
             // Trust stays revoked for the removal case that follows; each test's SetUp grants it
             // again.
             trust(false);
             return AXObserverAddNotification(observer, app, kAXWindowCreatedNotification, nullptr);
         },
         kAXErrorAPIDisabled},
        {"untrusted removal", [&] { return AXObserverRemoveNotification(observer, app, kAXWindowCreatedNotification); }, kAXErrorAPIDisabled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), c.expected);
    }
    // An observer for pid 0 is refused.
    EXPECT_EQ(AXObserverCreate(0, [](const AXObserverRef&, const AXUIElementRef&, const std::string&, void*) {}, &observer),
              kAXErrorIllegalArgument);
}

}  // namespace

TEST_F(AXObserverTest, AnObserverHearsOnlyWhatChangesAfterItWasMade) {
    // Changes while nobody listens are heard by nobody, not by the next observer.
    auto early = addWindow(notes, "Early");
    // Made before any observer exists, so neither this rename nor Early's creation reaches the
    // observer made next.
    machine().windowServer().update(second, [](sim::Window& w) { w.title = "Renamed"; });
    auto observer = observe(notes, {kAXWindowCreatedNotification, kAXTitleChangedNotification, kAXUIElementDestroyedNotification});
    machine().windowServer().update(first, [](sim::Window& w) { w.title = "Changed"; });
    EXPECT_EQ(take(), (std::vector<Heard>{{kAXTitleChangedNotification, first}}));
    // When the last observer has gone, what changes meanwhile is not kept for the next one.
    observer.reset();
    // Both happen while no observer is alive; the observer made next must not hear them.
    machine().removeWindow(early);
    auto late = addWindow(notes, "Late");
    observer = observe(notes, {kAXWindowCreatedNotification, kAXUIElementDestroyedNotification});
    machine().removeWindow(late);
    // Only Late's removal is heard, named by its window number.
    EXPECT_EQ(take(), (std::vector<Heard>{{kAXUIElementDestroyedNotification, late}}));
}
