/*
 * Exercises accessibility element calls against a simulated machine. The fixture starts one
 * application, "Notes", with two windows, "Back" and then "Front", and keeps an application
 * element for it. Each test changes the simulated window server, process list, clock or fault
 * table through machine() and server(). It then checks what AXUIElementCopyAttributeValue,
 * SetAttributeValue, PerformAction and GetWindow return, through the fixture helpers read,
 * readError, window and numbers. It also checks side effects on the simulated windows, the action
 * log and the call counter.
 */
#include "ApplicationServices/AXUIElement.h"

#include <functional>

#include "Platform/ApplicationServices/AXFixture.h"
#include "ApplicationServices/AXObserver.h"
#include "CoreGraphics/CGGeometry.h"
#include "Dispatch/Clock.h"

using namespace mac;

namespace {

// Fixture shared by every test below; all expectations assume the window layout built in SetUp.
class AXUIElementTest : public test::AXFixture {
protected:
    // Back is added before Front, and the tests expect the window added last to be frontmost,
    // focused and main, so the windows list reads {front, back}.
    void SetUp() override {
        AXFixture::SetUp();
        pid = addApp("Notes");
        back = addWindow(pid, "Back", CGRect::make(0, 30, 500, 400));
        front = addWindow(pid, "Front", CGRect::make(40, 60, 300, 200));
        // The application element is created only after both windows exist; tests that later add
        // windows still read them through this same element.
        app = AXUIElementCreateApplication(pid);
    }
    // The element of the menu item at the path below the menu bar.
    AXUIElementRef item(std::vector<std::size_t> path) { return AXUIElement::make(AXUIElement::Kind::menuItem, pid, 0, std::move(path)); }

    // pid is the Notes process; MenuItemActsOnTheFocusedWindowAtTheMomentOfThePress reassigns it,
    // and item() always reads the current value.
    std::int32_t pid = 0;
    std::uint32_t back = 0, front = 0;
    // Application-level element, used for window lists, focus, menu bar and the messaging timeout.
    AXUIElementRef app;
};

// "Elsewhere" sits on space 2 and is not minimised, so it is hidden until space 2 becomes active.
// "Docked" is minimised, so it is listed on either space.
TEST_F(AXUIElementTest, ApplicationListsItsWindowsFrontToBackOnTheActiveSpacePlusMinimisedOnes) {
    auto other = addWindow(pid, "Elsewhere");
    machine().windowServer().update(other, [](sim::Window& w) { w.space = 2; });
    auto docked = addWindow(pid, "Docked");
    machine().windowServer().update(docked, [](sim::Window& w) {
        w.minimized = true;
        w.space = 2;
    });
    // A window of a different process must never appear in this application's list.
    addWindow(addApp("Other"), "Not Notes");

    // The minimised window comes ahead of the on-space windows, which keep their front-to-back
    // order.
    EXPECT_EQ(numbers(read(app, kAXWindowsAttribute)), (std::vector<std::uint32_t>{docked, front, back}));
    // The minimised window is listed but neither focused nor main.
    EXPECT_EQ(read(app, kAXFocusedWindowAttribute).objectAs<AXUIElement>()->windowNumber(), front);
    EXPECT_EQ(read(app, kAXMainWindowAttribute).objectAs<AXUIElement>()->windowNumber(), front);
    EXPECT_EQ(read(app, kAXTitleAttribute).stringValue(), "Notes");
    EXPECT_EQ(read(app, kAXHiddenAttribute), Value(false));
    EXPECT_EQ(read(app, kAXRoleAttribute).stringValue(), kAXApplicationRole);

    // After the switch, Front and Back drop out as off-space, "Elsewhere" appears, and the
    // minimised one stays first.
    machine().windowServer().setActiveSpace(2);
    EXPECT_EQ(numbers(read(app, kAXWindowsAttribute)), (std::vector<std::uint32_t>{docked, other}));
}

// Position and size must equal the rectangle given to addWindow unchanged, i.e. top-left window
// server coordinates with no flip.
TEST_F(AXUIElementTest, WindowAnswersItsStateInWindowServerCoordinates) {
    auto w = window(pid, front);
    CGPoint position;
    CGSize size;
    EXPECT_TRUE(AXValueGetValue(read(w, kAXPositionAttribute).objectAs<AXValue>(), kAXValueCGPointType, &position));
    EXPECT_TRUE(AXValueGetValue(read(w, kAXSizeAttribute).objectAs<AXValue>(), kAXValueCGSizeType, &size));
    EXPECT_EQ(position, (CGPoint{40, 60}));
    EXPECT_EQ(size, (CGSize{300, 200}));
    EXPECT_EQ(read(w, kAXTitleAttribute).stringValue(), "Front");
    EXPECT_EQ(read(w, kAXMinimizedAttribute), Value(false));
    EXPECT_EQ(read(w, kAXFullScreenAttribute), Value(false));
    EXPECT_EQ(read(w, kAXFocusedAttribute), Value(true));
    // Back is not main because Front, added later, holds that role.
    EXPECT_EQ(read(window(pid, back), kAXMainAttribute), Value(false));
    EXPECT_EQ(read(w, kAXCloseButtonAttribute).objectAs<AXUIElement>()->kind(), AXUIElement::Kind::closeButton);
    std::uint32_t number = 0;
    EXPECT_EQ(AXUIElementGetWindow(w, &number), kAXErrorSuccess);
    EXPECT_EQ(number, front);
    // Only window elements carry a window number; the application element is refused as an illegal
    // argument.
    EXPECT_EQ(AXUIElementGetWindow(app, &number), kAXErrorIllegalArgument);

    // Removing only the close button turns that attribute into kAXErrorNoValue, while the
    // full-screen button is still reported.
    machine().windowServer().update(front, [](sim::Window& x) { x.buttons.close = false; });
    EXPECT_EQ(readError(w, kAXCloseButtonAttribute), kAXErrorNoValue);
    EXPECT_EQ(readError(w, kAXFullScreenButtonAttribute), kAXErrorSuccess);
}

TEST_F(AXUIElementTest, ErrorModel) {
    auto quitting = addApp("Quitter");
    auto quitApp = AXUIElementCreateApplication(quitting);
    auto closed = addWindow(pid, "Closed");
    auto closedWindow = window(pid, closed);
    // The cases below rely on this application having neither a focused window nor a menu bar.
    auto bare = addApp("Bare", false);
    struct Case {
        const char* name;
        std::function<void()> arrange;
        AXUIElementRef element;
        const char* attribute;
        AXError expected;
    };
    // Each case names the error one call must return after its arrange step. "window of another
    // application" pairs Bare's pid with Notes' front window number, which the element model must
    // reject.
    std::vector<Case> cases = {
        {"untrusted", [&] { trust(false); }, app, kAXTitleAttribute, kAXErrorAPIDisabled},
        {"application quit", [&] { machine().terminateProcess(quitting); }, quitApp, kAXTitleAttribute, kAXErrorCannotComplete},
        {"window closed", [&] { machine().removeWindow(closed); }, closedWindow, kAXTitleAttribute, kAXErrorInvalidUIElement},
        {"window of another application", [] {}, window(bare, front), kAXTitleAttribute, kAXErrorInvalidUIElement},
        {"unsupported attribute", [] {}, window(pid, front), kAXMenuBarAttribute, kAXErrorAttributeUnsupported},
        {"no focused window", [] {}, AXUIElementCreateApplication(bare), kAXFocusedWindowAttribute, kAXErrorNoValue},
        {"no menu bar", [] {}, AXUIElementCreateApplication(bare), kAXMenuBarAttribute, kAXErrorNoValue},
        {"no such process", [] {}, AXUIElementCreateApplication(9999), kAXWindowsAttribute, kAXErrorCannotComplete},
        {"menu item gone", [] {}, AXUIElement::make(AXUIElement::Kind::menuItem, pid, 0, {1, 7}), kAXTitleAttribute, kAXErrorInvalidUIElement},
    };
    // trust(true) is restored before each arrange step, so the untrusted case cannot leak into the
    // cases after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        trust(true);
        c.arrange();
        // The sentinel proves every failing read leaves the caller's output untouched.
        Value value = "untouched";
        EXPECT_EQ(AXUIElementCopyAttributeValue(c.element, c.attribute, &value), c.expected);
        EXPECT_EQ(value, Value("untouched"));
    }
    Value value;
    // A null element and a null output pointer are both argument errors, checked separately.
    EXPECT_EQ(AXUIElementCopyAttributeValue(nullptr, kAXTitleAttribute, &value), kAXErrorIllegalArgument);
    EXPECT_EQ(AXUIElementCopyAttributeValue(app, kAXTitleAttribute, nullptr), kAXErrorIllegalArgument);
}

// A hung application makes calls wait out the messaging timeout on the test clock. The exact
// equality shows the default wait is 6 seconds and is charged in full.
TEST_F(AXUIElementTest, HungApplicationFailsOnceTheMessagingTimeoutHasPassed) {
    server().setHung(pid, true);
    double start = Clock::monotonic();
    EXPECT_EQ(readError(app, kAXWindowsAttribute), kAXErrorCannotComplete);
    EXPECT_DOUBLE_EQ(Clock::monotonic() - start, 6);

    // The timeout is set on the application element, yet it governs the window element's action
    // too: 6 + 0.5 = 6.5 seconds elapsed.
    EXPECT_EQ(AXUIElementSetMessagingTimeout(app, 0.5f), kAXErrorSuccess);
    EXPECT_EQ(AXUIElementPerformAction(window(pid, front), kAXRaiseAction), kAXErrorCannotComplete);
    EXPECT_DOUBLE_EQ(Clock::monotonic() - start, 6.5);

    // Once the hang clears, the read succeeds without advancing the clock, so the total stays 6.5.
    server().setHung(pid, false);
    EXPECT_EQ(readError(app, kAXWindowsAttribute), kAXErrorSuccess);
    EXPECT_DOUBLE_EQ(Clock::monotonic() - start, 6.5);
}

// A fault matches on whichever of pid, window, role, attribute name and call kind are set. Fields
// left unset match anything.
TEST_F(AXUIElementTest, InjectedFailuresMatchTheirApplicationElementNameAndCall) {
    auto other = addApp("Other");
    auto otherWindow = addWindow(other, "Other");
    struct Case {
        const char* name;
        sim::AXFault fault;
        AXUIElementRef element;
        const char* attribute;
        AXError expected;
    };
    // Builds a fault that answers kAXErrorFailure unless the case overrides error, then lets the
    // case narrow its match.
    auto fault = [](std::function<void(sim::AXFault&)> set) {
        sim::AXFault f;
        f.error = kAXErrorFailure;
        set(f);
        return f;
    };
    // Paired cases show each filter both hitting and missing. The "writes only" fault must not
    // affect a read, so it expects success.
    std::vector<Case> cases = {
        {"per application", fault([&](auto& f) { f.pid = pid; }), window(pid, back), kAXTitleAttribute, kAXErrorFailure},
        {"other application untouched", fault([&](auto& f) { f.pid = pid; }), window(other, otherWindow), kAXTitleAttribute, kAXErrorSuccess},
        {"per window", fault([&](auto& f) { f.window = front; }), window(pid, front), kAXSizeAttribute, kAXErrorFailure},
        {"other window untouched", fault([&](auto& f) { f.window = front; }), window(pid, back), kAXSizeAttribute, kAXErrorSuccess},
        {"per role", fault([](auto& f) { f.role = kAXApplicationRole; }), app, kAXTitleAttribute, kAXErrorFailure},
        {"per attribute", fault([](auto& f) { f.name = kAXTitleAttribute; }), window(pid, back), kAXTitleAttribute, kAXErrorFailure},
        {"other attribute untouched", fault([](auto& f) { f.name = kAXTitleAttribute; }), window(pid, back), kAXSizeAttribute, kAXErrorSuccess},
        {"writes only", fault([](auto& f) { f.call = sim::AXFault::Call::write; }), window(pid, back), kAXTitleAttribute, kAXErrorSuccess},
        {"no value", fault([](auto& f) { f.error = kAXErrorNoValue; }), window(pid, back), kAXTitleAttribute, kAXErrorNoValue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing before each case keeps faults from earlier cases from stacking up.
        server().clearFaults();
        server().addFault(c.fault);
        EXPECT_EQ(readError(c.element, c.attribute), c.expected);
    }

    server().clearFaults();
    // This fault sets no error, and the expectations show a default fault answers
    // kAXErrorCannotComplete.
    sim::AXFault twice;
    twice.name = kAXRaiseAction;
    // times = 2 limits the fault to the first two matching calls; the third raise gets through.
    twice.times = 2;
    server().addFault(twice);
    EXPECT_EQ(AXUIElementPerformAction(window(pid, back), kAXRaiseAction), kAXErrorCannotComplete);
    EXPECT_EQ(AXUIElementPerformAction(window(pid, back), kAXRaiseAction), kAXErrorCannotComplete);
    EXPECT_EQ(AXUIElementPerformAction(window(pid, back), kAXRaiseAction), kAXErrorSuccess);
}

// A substituted value is handed out as is, even when its kind does not fit the attribute.
TEST_F(AXUIElementTest, InjectedValuesOfTheWrongKindAreHandedOut) {
    sim::AXFault f;
    f.window = front;
    f.name = kAXSizeAttribute;
    f.value = sim::AXSubstitute(CGPoint{1, 2});
    server().addFault(f);
    Value size = read(window(pid, front), kAXSizeAttribute);
    ASSERT_TRUE(size.objectAs<AXValue>());
    EXPECT_EQ(AXValueGetType(size.objectAs<AXValue>()), kAXValueCGPointType);
    CGSize unused;
    // Asking a point-holding value for a size is refused, so callers must check the type.
    EXPECT_FALSE(AXValueGetValue(size.objectAs<AXValue>(), kAXValueCGSizeType, &unused));

    // f still matches window Front. Re-added for the title, it hands back a plain integer where a
    // string belongs.
    f.name = kAXTitleAttribute;
    f.value = sim::AXSubstitute(std::int64_t{7});
    server().addFault(f);
    EXPECT_EQ(read(window(pid, front), kAXTitleAttribute), Value(7));
}

// Raising Back makes it focused and moves it to the front of the windows list.
TEST_F(AXUIElementTest, RaiseBringsTheWindowForwardAndLeavesAMinimisedOneMinimised) {
    EXPECT_EQ(AXUIElementPerformAction(window(pid, back), kAXRaiseAction), kAXErrorSuccess);
    EXPECT_EQ(read(app, kAXFocusedWindowAttribute).objectAs<AXUIElement>()->windowNumber(), back);
    EXPECT_EQ(numbers(read(app, kAXWindowsAttribute)), (std::vector<std::uint32_t>{back, front}));

    // Raising a minimised window reports success but neither restores it nor takes focus from
    // Back.
    machine().windowServer().update(front, [](sim::Window& w) { w.minimized = true; });
    EXPECT_EQ(AXUIElementPerformAction(window(pid, front), kAXRaiseAction), kAXErrorSuccess);
    EXPECT_TRUE(machine().window(front)->minimized);
    EXPECT_EQ(read(app, kAXFocusedWindowAttribute).objectAs<AXUIElement>()->windowNumber(), back);

    // The application element has no raise action.
    EXPECT_EQ(AXUIElementPerformAction(app, kAXRaiseAction), kAXErrorActionUnsupported);
}

// A close press on a window that asks to save still returns success, but the window stays open.
TEST_F(AXUIElementTest, CloseButtonClosesUnlessTheApplicationAsksToSave) {
    auto closeButton = [&](std::uint32_t number) { return read(window(pid, number), kAXCloseButtonAttribute).objectAs<AXUIElement>(); };
    machine().windowServer().update(back, [](sim::Window& w) { w.asksToSaveOnClose = true; });
    auto backButton = closeButton(back);
    EXPECT_EQ(AXUIElementPerformAction(backButton, kAXPressAction), kAXErrorSuccess);
    EXPECT_TRUE(machine().window(back));

    auto frontButton = closeButton(front);
    // The plain window closes, and a second press on its stale button element fails as invalid.
    EXPECT_EQ(AXUIElementPerformAction(frontButton, kAXPressAction), kAXErrorSuccess);
    EXPECT_FALSE(machine().window(front));
    EXPECT_EQ(AXUIElementPerformAction(frontButton, kAXPressAction), kAXErrorInvalidUIElement);
    EXPECT_EQ(numbers(read(app, kAXWindowsAttribute)), (std::vector<std::uint32_t>{back}));

    // The log holds every press, including the failed one, in call order. Each entry carries the
    // window, role, action name, window title and result.
    auto log = server().actionLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].window, back);
    EXPECT_EQ(log[0].role, kAXButtonRole);
    EXPECT_EQ(log[0].name, kAXPressAction);
    EXPECT_EQ(log[0].title, "Back");
    EXPECT_EQ(log[2].result, kAXErrorInvalidUIElement);

    // Taken, the log starts afresh.
    EXPECT_EQ(server().takeActionLog().size(), 3u);
    // After the log is taken, a new press starts it again at one entry.
    EXPECT_EQ(AXUIElementPerformAction(backButton, kAXPressAction), kAXErrorSuccess);
    ASSERT_EQ(server().actionLog().size(), 1u);
    EXPECT_EQ(server().actionLog()[0].window, back);
}

// The menu item is bound to a menu path, not a window. Its press acts on whichever window is
// focused at that moment.
TEST_F(AXUIElementTest, MenuItemActsOnTheFocusedWindowAtTheMomentOfThePress) {
    auto close = item({1, 0});  // File > Close
    EXPECT_EQ(read(close, kAXTitleAttribute).stringValue(), "Close");
    EXPECT_EQ(read(close, kAXMenuItemCmdCharAttribute).stringValue(), "W");
    EXPECT_EQ(read(close, kAXMenuItemCmdModifiersAttribute), Value(0));

    // Raising Back first makes the Close item close Back and spare Front.
    EXPECT_EQ(AXUIElementPerformAction(window(pid, back), kAXRaiseAction), kAXErrorSuccess);
    EXPECT_EQ(AXUIElementPerformAction(close, kAXPressAction), kAXErrorSuccess);
    EXPECT_FALSE(machine().window(back));
    EXPECT_TRUE(machine().window(front));

    // The process is copied, its File > Close item disabled, and the process restarted from the
    // copy under a new pid. item() then addresses the new menu bar.
    auto process = *machine().process(pid);
    (*process.menuBar)[1].submenu[0].enabled = false;
    machine().terminateProcess(pid);
    pid = machine().addProcess(process);
    auto only = addWindow(pid, "Only");
    // A disabled item refuses the press with kAXErrorCannotComplete and leaves the window open.
    EXPECT_EQ(AXUIElementPerformAction(item({1, 0}), kAXPressAction), kAXErrorCannotComplete);
    EXPECT_TRUE(machine().window(only));
}

// The hierarchy runs menu bar, then bar items (index 1 is File), then one menu, then its items.
// Each level is read through kAXChildrenAttribute.
TEST_F(AXUIElementTest, MenusNestFromTheMenuBar) {
    auto menuBar = read(app, kAXMenuBarAttribute).objectAs<AXUIElement>();
    ASSERT_TRUE(menuBar);
    auto barItems = read(menuBar, kAXChildrenAttribute).arrayValue().value_or(Array{});
    ASSERT_EQ(barItems.size(), 4u);
    auto file = barItems[1].objectAs<AXUIElement>();
    EXPECT_EQ(read(file, kAXTitleAttribute).stringValue(), "File");
    auto menus = read(file, kAXChildrenAttribute).arrayValue().value_or(Array{});
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(read(menus[0].objectAs<AXUIElement>(), kAXRoleAttribute).stringValue(), kAXMenuRole);
    auto items = read(menus[0].objectAs<AXUIElement>(), kAXChildrenAttribute).arrayValue().value_or(Array{});
    ASSERT_EQ(items.size(), 1u);
    // A child found by walking must equal the element built directly from path {1, 0}.
    EXPECT_TRUE(items[0].objectAs<AXUIElement>()->isEqual(item({1, 0}).get()));
    // A leaf item answers an empty children array rather than kAXErrorNoValue.
    EXPECT_EQ(read(item({1, 0}), kAXChildrenAttribute), Value(Array{}));
    // "About" has no key equivalent.
    EXPECT_EQ(readError(item({0, 0}), kAXMenuItemCmdCharAttribute), kAXErrorNoValue);
}

// Minimising waits for the 0.4 s delay set here: still unminimised at 0.39 s, done by 0.41 s.
TEST_F(AXUIElementTest, MinimisingAndFullScreenCompleteAfterTheirDelays) {
    server().setMinimizeDelay(0.4);
    auto w = window(pid, front);
    EXPECT_EQ(AXUIElementSetAttributeValue(w, kAXMinimizedAttribute, true), kAXErrorSuccess);
    EXPECT_FALSE(machine().window(front)->minimized);
    runFor(0.39);
    EXPECT_FALSE(machine().window(front)->minimized);
    runFor(0.02);
    EXPECT_TRUE(machine().window(front)->minimized);

    // Full screen completes between 0.69 s and 0.71 s. The window then takes the first screen's
    // frame, flipped into window server coordinates.
    EXPECT_EQ(AXUIElementSetAttributeValue(w, kAXFullScreenAttribute, true), kAXErrorSuccess);
    runFor(0.69);
    EXPECT_FALSE(machine().window(front)->fullScreen);
    runFor(0.02);
    EXPECT_TRUE(machine().window(front)->fullScreen);
    EXPECT_EQ(machine().window(front)->frame, CGFlip(machine().screens()[0].frame));
    // Leaving full screen restores the frame the window had before, (40, 60, 300, 200).
    EXPECT_EQ(AXUIElementSetAttributeValue(w, kAXFullScreenAttribute, false), kAXErrorSuccess);
    runFor(0.7);
    EXPECT_EQ(machine().window(front)->frame, CGRect::make(40, 60, 300, 200));

    // A string for a boolean attribute, and a point for a size, are illegal arguments. Title is
    // not writable at all.
    EXPECT_EQ(AXUIElementSetAttributeValue(w, kAXMinimizedAttribute, "yes"), kAXErrorIllegalArgument);
    EXPECT_EQ(AXUIElementSetAttributeValue(w, kAXTitleAttribute, "New"), kAXErrorAttributeUnsupported);
    CGPoint to{5, 6};
    // Position writes apply at once, with no delay.
    EXPECT_EQ(AXUIElementSetAttributeValue(w, kAXPositionAttribute, Value(AXValueCreate(kAXValueCGPointType, &to))), kAXErrorSuccess);
    EXPECT_EQ(machine().window(front)->frame.origin, to);
    EXPECT_EQ(AXUIElementSetAttributeValue(w, kAXSizeAttribute, Value(AXValueCreate(kAXValueCGPointType, &to))), kAXErrorIllegalArgument);

    // Attribute writes are logged too; the first entry is the minimise write, with its value shown
    // as text.
    auto log = server().actionLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0].name, kAXMinimizedAttribute);
    EXPECT_EQ(log[0].value, "true");
}

}  // namespace

// Each call that reaches the application counts once, whether it succeeds, lacks the attribute or
// names a closed window. Calls answered without the application count zero.
TEST_F(AXUIElementTest, EveryCallOfTheApplicationIsCountedWhateverItAnswers) {
    auto w = window(pid, front);
    AXObserverRef observer;
    // An observer is created up front so that registering a notification can be one of the counted
    // calls.
    ASSERT_EQ(AXObserverCreate(pid, [](const AXObserverRef&, const AXUIElementRef&, const std::string&, void*) {}, &observer), kAXErrorSuccess);
    struct Case {
        const char* call;
        std::function<void()> make;
        std::uint64_t counted;
    };
    const std::vector<Case> cases = {
        {"a read", [&] { read(w, kAXTitleAttribute); }, 1},
        {"a read of an attribute the element lacks", [&] { read(w, kAXMenuBarAttribute); }, 1},
        {"a write", [&] { AXUIElementSetAttributeValue(w, kAXMainAttribute, Value(true)); }, 1},
        {"an action", [&] { AXUIElementPerformAction(w, kAXRaiseAction); }, 1},
        {"a window number", [&] {
             std::uint32_t number = 0;
             AXUIElementGetWindow(w, &number);
         }, 1},
        {"an observer registration", [&] { AXObserverAddNotification(observer, w, kAXWindowMovedNotification, nullptr); }, 1},
        {"a read of a closed window", [&] { read(window(pid, 9999), kAXTitleAttribute); }, 1},
        // The process identifier is the element's own: the application is not asked.
        {"a process identifier", [&] {
             std::int32_t owner = 0;
             AXUIElementGetPid(w, &owner);
         }, 0},
        {"a read of no element", [&] { read(nullptr, kAXTitleAttribute); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        // Each case is measured as a difference, so calls made by earlier cases do not matter.
        auto before = server().callCount();
        c.make();
        EXPECT_EQ(server().callCount() - before, c.counted);
    }
    // A machine reset zeroes the counter.
    machine().reset();
    EXPECT_EQ(server().callCount(), 0u);
}
