/*
 * Tests NSWindow against the simulated machine's window server. It covers registration and frames,
 * key status, routing of server-level mouse, key and wheel input to views, and tracking areas. It
 * also covers view-controller appearance callbacks, gesture recognisers, buttons, the rendered
 * picture, closing through the delegate, title-bar clicks and moving by the background. Input is
 * fed through machine() in server coordinates, mostly via serverPoint, and commit() comes before
 * checks on delivered events or drawing. The helper classes record or count what reaches them, so
 * tests compare logs and counters.
 */
#include "AppKit/NSWindow.h"

#include <gtest/gtest.h>

#include <functional>

#include "AppKit/NSApplication.h"
#include "AppKit/NSButton.h"
#include "AppKit/NSGestureRecognizer.h"
#include "AppKit/NSTrackingArea.h"
#include "AppKit/NSViewController.h"
#include "Foundation/NSNotificationCenter.h"
#include "Testing/AppKitTest.h"

using namespace mac;

namespace {
// Records the events that reach it; forwards wheels up the chain as AppKit's default does.
class RecordingView : public NSView {
    MAC_OBJECT(RecordingView)
public:
    static std::shared_ptr<RecordingView> make(const CGRect& frame) { return makeView<RecordingView>(frame); }
    void mouseDown(const NSEventRef& e) override { log.push_back("down " + where(e)); }
    void mouseUp(const NSEventRef& e) override { log.push_back("up " + where(e)); }
    void mouseDragged(const NSEventRef& e) override { log.push_back("drag " + where(e)); }
    void keyDown(const NSEventRef& e) override { log.push_back("key " + std::to_string(e->keyCode())); }
    void scrollWheel(const NSEventRef& e) override {
        log.push_back("wheel");
        // Passing the wheel to NSView sends it up the responder chain, which is why both the inner
        // and outer views log it.
        NSView::scrollWheel(e);
    }
    void mouseEntered(const NSEventRef&) override { log.push_back("entered"); }
    void mouseExited(const NSEventRef&) override { log.push_back("exited"); }
    void mouseMoved(const NSEventRef&) override { log.push_back("moved"); }
    // Accepting first responder lets makeFirstResponder hand it the keyboard.
    bool acceptsFirstResponder() const override { return true; }
    // Converts the event's window location into the view's own coordinates, truncated to integers,
    // so logs read as local points like 10,20.
    std::string where(const NSEventRef& e) const {
        CGPoint p = convertPointFromView(e->locationInWindow(), nullptr);
        return std::to_string(int(p.x)) + "," + std::to_string(int(p.y));
    }
    std::vector<std::string> log;

protected:
    RecordingView() = default;
};
MAC_OBJECT_IMPL(RecordingView, NSView)

class AppearanceLog : public NSViewController {
    MAC_OBJECT(AppearanceLog)
public:
    static std::shared_ptr<AppearanceLog> make() { return alloc<AppearanceLog>(); }
    void viewWillAppear() override { log.push_back("will appear"); }
    void viewDidAppear() override { log.push_back("did appear"); }
    void viewWillDisappear() override { log.push_back("will disappear"); }
    void viewDidDisappear() override { log.push_back("did disappear"); }
    std::vector<std::string> log;

protected:
    AppearanceLog() = default;
};
MAC_OBJECT_IMPL(AppearanceLog, NSViewController)

// Takes its mouse-downs itself; with `letsWindowMove` the window may move by it all the same.
class TakingView : public NSView {
    MAC_OBJECT(TakingView)
public:
    static std::shared_ptr<TakingView> make(const CGRect& frame) { return makeView<TakingView>(frame); }
    void mouseDown(const NSEventRef&) override { ++downs; }
    bool mouseDownCanMoveWindow() const override { return letsWindowMove; }
    bool letsWindowMove = false;
    int downs = 0;

protected:
    TakingView() = default;
};
MAC_OBJECT_IMPL(TakingView, NSView)

class Target : public NSObject {
    MAC_OBJECT(Target)
public:
    static std::shared_ptr<Target> make() { return alloc<Target>(); }
    int fired = 0;

private:
    Target() = default;
};
MAC_OBJECT_IMPL(Target, NSObject, [](ObjCClass& c) {
    c.addMethod("fire:", [](NSObject& self, const Value&) {
        // Counts each action that arrives; the sender value is ignored.
        ++static_cast<Target&>(self).fired;
        return Value();
    });
})
}  // namespace

class NSWindowTest : public test::AppKitTest {};

TEST_F(NSWindowTest, EachWindowIsAWindowOfTheWindowServer) {
    auto window = NSWindow::make(CGRect::make(100, 200, 300, 150), NSWindowStyleMaskTitled);
    window->setTitle("Notes");
    window->setLevel(NSFloatingWindowLevel);
    // The window number doubles as the server's key, cast to the server's 32-bit id type.
    auto w = machine().windowServer().window(static_cast<std::uint32_t>(window->windowNumber()));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->ownerPid, appPid());
    EXPECT_EQ(w->title, "Notes");
    EXPECT_EQ(w->level, NSFloatingWindowLevel);
    EXPECT_FALSE(w->onScreen);
    // A titled window's frame holds its title bar; the server keeps it flipped (the screen is 1117 high).
    EXPECT_EQ(window->frame(), CGRect::make(100, 200, 300, 178));
    // The title bar adds 28 to the given height. The server's y is the screen height less the top
    // edge, here 200 + 178 = 378.
    EXPECT_EQ(w->frame, CGRect::make(100, 1117 - 378, 300, 178));
    window->orderFront();
    EXPECT_TRUE(machine().windowServer().window(static_cast<std::uint32_t>(window->windowNumber()))->onScreen);
    window->close();
    // Closing removes the window from the server and from the number lookup.
    EXPECT_FALSE(machine().windowServer().window(static_cast<std::uint32_t>(window->windowNumber())));
    EXPECT_FALSE(NSWindow::withWindowNumber(window->windowNumber()));
}

TEST_F(NSWindowTest, FramesRefuseBadValuesAndClampNegativeSizes) {
    auto window = makeWindow(CGRect::make(10, 10, 100, 100));
    window->setFrame(CGRect::make(NAN, 0, 50, 50), true);
    EXPECT_EQ(window->frame(), CGRect::make(10, 10, 100, 100));
    // A negative width is clamped to 0 while the height is kept, and a zero-width window has no
    // picture after commit.
    window->setFrame(CGRect::make(0, 0, -50, 20), true);
    EXPECT_EQ(window->frame(), CGRect::make(0, 0, 0, 20));
    commit();
    EXPECT_FALSE(window->picture());
}

TEST_F(NSWindowTest, KeyStatusFollowsAppKitsRules) {
    auto titled = makeWindow(CGRect::make(0, 0, 100, 100), NSWindowStyleMaskTitled);
    auto other = makeWindow(CGRect::make(0, 0, 100, 100), NSWindowStyleMaskTitled);
    auto borderless = makeWindow(CGRect::make(0, 0, 100, 100));
    borderless->makeKeyWindow();
    EXPECT_FALSE(borderless->isKeyWindow()) << "a borderless window cannot become key";
    titled->makeKeyAndOrderFront();
    other->makeKeyAndOrderFront();
    EXPECT_TRUE(other->isKeyWindow());
    EXPECT_FALSE(titled->isKeyWindow());
    other->orderOut();
    EXPECT_TRUE(titled->isKeyWindow()) << "the next visible window takes key status";
    EXPECT_EQ(NSApplication::shared()->keyWindow(), titled);
    machine().setFrontmostProcess(std::nullopt);
    EXPECT_FALSE(titled->isKeyWindow()) << "an inactive application has no key window";
}

TEST_F(NSWindowTest, MouseUpGoesToTheViewThatTookTheMouseDown) {
    auto window = makeWindow(CGRect::make(100, 100, 200, 100));
    auto left = RecordingView::make(CGRect::make(0, 0, 100, 100)), right = RecordingView::make(CGRect::make(100, 0, 100, 100));
    window->contentView()->addSubview(left);
    window->contentView()->addSubview(right);
    commit();
    // The down lands in left and the up in right. Right's 50,50 is 150,50 in left's space, since
    // right starts 100 points further along.
    machine().mouseDown(serverPoint(*left, {10, 20}));
    machine().mouseUp(serverPoint(*right, {50, 50}));
    commit();
    EXPECT_EQ(left->log, (std::vector<std::string>{"down 10,20", "up 150,50"}));
    EXPECT_TRUE(right->log.empty());
}

TEST_F(NSWindowTest, TheViewThatTookTheMouseDownKeepsTheMouseWhileItStaysInTheWindow) {
    struct Case {
        const char* name;
        std::function<void(RecordingView&)> between;  // after the mouse-down
        std::vector<std::string> log;
    };
    // The drag goes 20 right in server space, which is 30,20 locally. The up goes 40 right and 30
    // up on screen, giving y 20+30 = 50 in the unflipped view. A hidden view still gets both; one
    // removed from the window gets nothing after the down.
    const std::vector<Case> cases = {
        {"hidden", [](RecordingView& v) { v.setHidden(true); }, {"down 10,20", "drag 30,20", "up 50,50"}},
        {"its superview hidden", [](RecordingView& v) { v.superview()->setHidden(true); }, {"down 10,20", "drag 30,20", "up 50,50"}},
        {"taken out of the window", [](RecordingView& v) { v.removeFromSuperview(); }, {"down 10,20"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = makeWindow(CGRect::make(100, 100, 200, 100));
        auto box = NSView::make(CGRect::make(0, 0, 200, 100));
        auto view = RecordingView::make(CGRect::make(0, 0, 100, 100));
        window->contentView()->addSubview(box);
        box->addSubview(view);
        commit();
        CGPoint down = serverPoint(*view, {10, 20});
        machine().mouseDown(down);
        commit();
        c.between(*view);
        commit();
        machine().mouseDragged({down.x + 20, down.y});
        machine().mouseUp({down.x + 40, down.y - 30});
        commit();
        EXPECT_EQ(view->log, c.log);
        window->close();
    }
}

TEST_F(NSWindowTest, KeysGoToTheFirstResponderAndWheelsUpTheChainFromThePointer) {
    auto window = makeWindow(CGRect::make(0, 0, 200, 100), NSWindowStyleMaskTitled);
    window->makeKeyAndOrderFront();
    auto outer = RecordingView::make(CGRect::make(0, 0, 200, 100));
    auto inner = RecordingView::make(CGRect::make(10, 10, 50, 50));
    window->contentView()->addSubview(outer);
    outer->addSubview(inner);
    // The outer view is made first responder, so the key goes to it even though the wheel below is
    // aimed at the inner view.
    ASSERT_TRUE(window->makeFirstResponder(outer));
    commit();
    machine().keyDown(12, 0);
    // The wheel starts at the view under the pointer, inner, which logs it and passes it up to
    // outer.
    machine().scrollWheel(serverPoint(*inner, {5, 5}), 0, 3, false);
    commit();
    EXPECT_EQ(outer->log, (std::vector<std::string>{"key 12", "wheel"}));
    EXPECT_EQ(inner->log, (std::vector<std::string>{"wheel"}));
}

TEST_F(NSWindowTest, AWindowThatIgnoresTheMouseLetsTheClickThroughToTheOneBehind) {
    auto back = makeWindow(CGRect::make(0, 0, 100, 100));
    auto front = makeWindow(CGRect::make(0, 0, 100, 100));
    auto behind = RecordingView::make(CGRect::make(0, 0, 100, 100)), over = RecordingView::make(CGRect::make(0, 0, 100, 100));
    back->contentView()->addSubview(behind);
    front->contentView()->addSubview(over);
    // Because the front window ignores the mouse, the click at the same point goes to the window
    // beneath, whose view logs a down and an up.
    front->setIgnoresMouseEvents(true);
    commit();
    machine().click(serverPoint(*front, {50, 50}));
    commit();
    EXPECT_TRUE(over->log.empty());
    EXPECT_EQ(behind->log.size(), 2u);
}

TEST_F(NSWindowTest, AClickOnAnotherApplicationsWindowActivatesItsOwner) {
    // Another application's window is added straight to the server. Clicking it must make that
    // application frontmost, and the server must still find that window at the point.
    std::int32_t other = addApplication("cn.test.other");
    sim::Window w;
    w.ownerPid = other;
    w.frame = CGRect::make(500, 500, 100, 100);
    auto number = machine().windowServer().addWindow(w);
    machine().click({550, 550});
    runFor(0);
    EXPECT_EQ(machine().frontmostProcess(), other);
    EXPECT_EQ(machine().windowServer().windowAt({550, 550}), number);
}

TEST_F(NSWindowTest, TrackingAreasHearThePointerEnterAndLeave) {
    auto window = makeWindow(CGRect::make(0, 0, 200, 100));
    auto view = RecordingView::make(CGRect::make(50, 0, 50, 50));
    window->contentView()->addSubview(view);
    // The area covers the view's bounds and, being active always, reports whether or not the
    // window is key.
    view->addTrackingArea(NSTrackingArea::make(view->bounds(), NSTrackingMouseEnteredAndExited | NSTrackingActiveAlways, view));
    commit();
    moveMouse(*window->contentView(), {10, 10});
    moveMouse(*view, {10, 10});
    // Moving within the view adds nothing: entered and exited come only when the pointer crosses
    // its edge.
    moveMouse(*view, {20, 20});
    moveMouse(*window->contentView(), {150, 80});
    EXPECT_EQ(view->log, (std::vector<std::string>{"entered", "exited"}));
    // Hidden views are never inside.
    moveMouse(*view, {10, 10});
    view->setHidden(true);
    // Hiding the view while the pointer is inside makes the next move count as leaving it.
    moveMouse(*view, {11, 10});
    EXPECT_EQ(view->log, (std::vector<std::string>{"entered", "exited", "entered", "exited"}));
}

TEST_F(NSWindowTest, TrackingEventsComeFromPointerMotionOnly) {
    auto window = makeWindow(CGRect::make(0, 0, 200, 100));
    auto view = RecordingView::make(CGRect::make(50, 0, 50, 50));
    window->contentView()->addSubview(view);
    commit();
    const std::uint64_t options = NSTrackingMouseEnteredAndExited | NSTrackingMouseMoved | NSTrackingActiveAlways;
    auto track = [&] { view->addTrackingArea(NSTrackingArea::make(view->bounds(), options, view)); };
    // Copies the list before removing, since removing from the list being walked would break the
    // loop.
    auto replace = [&] {
        for (const auto& area : std::vector(view->trackingAreas())) view->removeTrackingArea(area);
        track();
    };
    // The pointer rests in the view before it has an area.
    moveMouse(*view, {10, 10});
    struct Step {
        const char* name;
        std::function<void()> act;
        std::vector<std::string> log;  // what the step adds
    };
    // Each step lists only what it adds, and the loop accumulates these and compares the whole
    // log, so a stray entered or exited fails the step that caused it. Areas made or replaced
    // under a resting pointer send no entered; the first move inside then reports only moved.
    const std::vector<Step> steps = {
        {"an area made under the resting pointer", [&] { track(); }, {}},
        {"a redraw, a layout and a display", [&] { view->setNeedsDisplay(true); view->setNeedsLayout(true); window->display(); }, {}},
        {"the area replaced", replace, {}},
        {"a click where the pointer rests", [&] { click(*view, {10, 10}); }, {"down 10,10", "up 10,10"}},
        {"a move inside: the area was born inside", [&] { moveMouse(*view, {12, 10}); }, {"moved"}},
        {"the area replaced, then a move out", [&] { replace(); commit(); moveMouse(*window->contentView(), {150, 80}); }, {"exited"}},
        {"the window ordered out, the pointer moved in, the window ordered in", [&] {
             // While the window is ordered out it hears no move in, and ordering it back sends no
             // entered. The next move out still reports exited, so the area counts the pointer as
             // inside.
             window->orderOut();
             moveMouse(*view, {20, 20});
             window->orderFront();
             commit();
         }, {}},
        {"a move out of it", [&] { moveMouse(*window->contentView(), {150, 80}); }, {"exited"}},
        {"a click that lands inside: the pointer moved there", [&] { click(*view, {30, 30}); }, {"entered", "down 30,30", "up 30,30"}},
    };
    std::vector<std::string> log;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        commit();
        log.insert(log.end(), step.log.begin(), step.log.end());
        EXPECT_EQ(view->log, log);
    }
}

TEST_F(NSWindowTest, TheContentControllerHearsItsViewComeAndGo) {
    auto window = NSWindow::make(CGRect::make(0, 0, 200, 100), NSWindowStyleMaskTitled);
    auto controller = AppearanceLog::make();
    // The controller is set before the window is shown, so the first orderFront sends both will
    // appear and did appear.
    window->setContentViewController(controller);
    window->orderFront();
    window->makeKeyAndOrderFront();  // already on screen: nothing new
    window->orderOut();
    // A second orderOut while hidden, like makeKeyAndOrderFront while shown, adds no callbacks.
    // Closing the visible window sends the disappear pair.
    window->orderOut();
    window->makeKeyAndOrderFront();
    window->close();
    EXPECT_EQ(controller->log, (std::vector<std::string>{"will appear", "did appear", "will disappear", "did disappear", "will appear", "did appear",
                                                         "will disappear", "did disappear"}));
}

TEST_F(NSWindowTest, ClickRecognisersFireForAClickOverTheirView) {
    auto window = makeWindow(CGRect::make(0, 0, 100, 100));
    auto view = RecordingView::make(CGRect::make(0, 0, 100, 100));
    window->contentView()->addSubview(view);
    auto target = Target::make();
    // The recogniser sends fire: to the target by selector when it recognises a click.
    view->addGestureRecognizer(NSClickGestureRecognizer::make(target, "fire:"));
    commit();
    click(*view, {10, 10});
    EXPECT_EQ(target->fired, 1);
    EXPECT_EQ(view->log.size(), 2u) << "the view still gets its events";
    machine().mouseDown(serverPoint(*view, {10, 10}));
    // The release lands 50 points away from the press, so the count must stay at 1.
    machine().mouseDragged(serverPoint(*view, {60, 60}));
    machine().mouseUp(serverPoint(*view, {60, 60}));
    commit();
    EXPECT_EQ(target->fired, 1) << "a drag is no click";
}

TEST_F(NSWindowTest, PushButtonsSendTheirActionOnAClickInside) {
    auto window = makeWindow(CGRect::make(0, 0, 200, 100));
    auto target = Target::make();
    auto button = NSButton::buttonWithTitle("OK", target, "fire:");
    window->contentView()->addSubview(button);
    auto check = NSButton::checkboxWithTitle("Remember", target, "fire:");
    check->setFrameOrigin({0, 50});
    window->contentView()->addSubview(check);
    commit();
    // Each click on the enabled push button and the checkbox sends one action, and the checkbox
    // toggles on.
    click(*button, {5, 5});
    click(*check, {5, 5});
    EXPECT_EQ(target->fired, 2);
    EXPECT_EQ(check->state(), NSControlStateValueOn);
    // A disabled button takes the click without sending its action.
    button->setEnabled(false);
    click(*button, {5, 5});
    EXPECT_EQ(target->fired, 2);
}

TEST_F(NSWindowTest, ThePictureShowsTheBackgroundAndTheLayers) {
    auto window = makeWindow(CGRect::make(0, 0, 100, 80));
    window->setBackgroundColor(NSColor::colorWithRed(1, 0, 0, 1));
    auto square = NSView::make(CGRect::make(0, 0, 10, 10));
    square->setWantsLayer(true);
    square->layer()->setBackgroundColor(CGColor::sRGB(0, 1, 0));
    window->contentView()->addSubview(square);
    commit();
    EXPECT_EQ(pixel(*window, {50, 50}), (RGBA8{255, 0, 0, 255}));
    EXPECT_EQ(pixel(*window, {5, 5}), (RGBA8{0, 255, 0, 255}));
    // The window server shows the same picture, without a copy.
    EXPECT_EQ(machine().windowServer().picture(static_cast<std::uint32_t>(window->windowNumber())), window->picture());
    // A clear background leaves the picture transparent wherever no layer covers it.
    window->setBackgroundColor(NSColor::clearColor());
    commit();
    EXPECT_EQ(pixel(*window, {50, 50}).a, 0);
}

TEST_F(NSWindowTest, TheCloseButtonClosesThroughTheDelegate) {
    // Counts windowShouldClose queries and answers with allow, so the same close-button click can
    // be refused and then accepted.
    struct Delegate : NSWindowDelegate {
        bool allow = false;
        int asked = 0;
        bool windowShouldClose(const std::shared_ptr<NSWindow>&) override {
            ++asked;
            return allow;
        }
    };
    auto delegate = std::make_shared<Delegate>();
    auto window = makeWindow(CGRect::make(100, 100, 200, 100), NSWindowStyleMaskTitled | NSWindowStyleMaskClosable);
    window->setDelegate(delegate);
    commit();
    auto close = window->standardWindowButton(NSWindowCloseButton);
    ASSERT_TRUE(close);
    click(*close, {7, 7});
    EXPECT_EQ(delegate->asked, 1);
    EXPECT_FALSE(window->isClosed());
    delegate->allow = true;
    click(*close, {7, 7});
    EXPECT_TRUE(window->isClosed());
}

TEST_F(NSWindowTest, ContentUnderATransparentTitleBarTakesClicksBesideItsButtons) {
    for (bool transparent : {true, false}) {
        SCOPED_TRACE(transparent);
        auto window = makeWindow(CGRect::make(100, 100, 200, 100), NSWindowStyleMaskTitled | NSWindowStyleMaskFullSizeContentView);
        // With a full-size content view the button lies under the title bar. Only a transparent
        // title bar lets the click reach it, so fired is 1 or 0.
        window->setTitlebarAppearsTransparent(transparent);
        auto target = Target::make();
        auto button = NSButton::buttonWithTitle("Top", target, "fire:");
        button->setFrame(CGRect::make(150, 80, 40, 16));  // within the top 28 points
        window->contentView()->addSubview(button);
        commit();
        click(*button, {20, 8});
        EXPECT_EQ(target->fired, transparent ? 1 : 0);
        window->close();
    }
}

TEST_F(NSWindowTest, AWindowMovableByItsBackgroundFollowsTheDragFromAPointNoViewTakes) {
    // Where the press lands: empty background, a view that takes its mouse-downs, or one whose
    // mouseDownCanMoveWindow returns true.
    enum class Where { background, takingView, viewLettingItMove };
    struct Case {
        const char* what;
        bool movableByBackground, movable, fullScreen;
        Where where;
        bool moves;
    };
    // The window moves only when it is movable, movable by its background and not full screen, and
    // the press lands on background or on a view that allows moving.
    const std::vector<Case> cases = {
        {"its background", true, true, false, Where::background, true},
        {"a view that lets it move", true, true, false, Where::viewLettingItMove, true},
        {"not movable by its background", false, true, false, Where::background, false},
        {"not movable at all", true, false, false, Where::background, false},
        {"a view that takes the mouse-down", true, true, false, Where::takingView, false},
        {"in full screen", true, true, true, Where::background, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto window = makeWindow(CGRect::make(100, 100, 300, 200), NSWindowStyleMaskTitled);
        window->setMovableByWindowBackground(c.movableByBackground);
        window->setMovable(c.movable);
        if (c.fullScreen) window->toggleFullScreen();
        // The child window overlaps the parent and is attached above it; it must move by the same
        // offset.
        auto child = makeWindow(CGRect::make(150, 150, 40, 40));
        window->addChildWindow(child, NSWindow::Ordering::above);
        auto taking = TakingView::make(CGRect::make(200, 100, 80, 80));
        taking->letsWindowMove = c.where == Where::viewLettingItMove;
        window->contentView()->addSubview(taking);
        window->makeKeyAndOrderFront();
        commit();
        int moves = 0;
        auto observer = NSNotificationCenter::defaultCenter()->addObserverForName(NSWindowDidMoveNotification, window, nullptr, [&](const auto&) { ++moves; });
        CGRect frame = window->frame(), childFrame = child->frame();
        // Background presses go to the content view at (20,20); the other cases press the taking
        // view at (10,10).
        CGPoint down = c.where == Where::background ? serverPoint(*window->contentView(), {20, 20}) : serverPoint(*taking, {10, 10});
        machine().mouseDown(down);
        commit();
        // The second step takes the pointer past the window's first right edge: the window is there.
        for (CGPoint step : {CGPoint{20, 10}, CGPoint{350, 30}}) {
            // Each drag point is measured from the press, not from the last drag, so the total
            // offset is the last step: 350 right and 30 down.
            machine().mouseDragged({down.x + step.x, down.y + step.y});
            commit();
        }
        machine().mouseUp({down.x + 350, down.y + 30});
        // The move after the up must not carry the window further; only dragging up to the release
        // counts.
        machine().mouseMoved({down.x + 400, down.y + 60});
        commit();
        CGPoint moved = c.moves ? CGPoint{350, -30} : CGPoint{0, 0};  // AppKit's y runs up
        EXPECT_EQ(window->frame(), CGRect::make(frame.origin.x + moved.x, frame.origin.y + moved.y, frame.size.width, frame.size.height));
        // The server keeps its copy of the frame flipped, matching CGFlip of the AppKit frame.
        EXPECT_EQ(machine().windowServer().window(static_cast<std::uint32_t>(window->windowNumber()))->frame, CGFlip(window->frame()));
        EXPECT_EQ(child->frame().origin, (CGPoint{childFrame.origin.x + moved.x, childFrame.origin.y + moved.y})) << "its children come along";
        // When the window moves, its two drag steps give two move notifications; otherwise none.
        EXPECT_EQ(moves, c.moves ? 2 : 0);
        // Background presses reach no view's mouseDown, while presses on the taking view always
        // do, even when it lets the window move.
        EXPECT_EQ(taking->downs, c.where == Where::background ? 0 : 1);
        // The observer and both windows are removed per case, so their notifications and windows
        // do not carry into the next case.
        NSNotificationCenter::defaultCenter()->removeObserver(observer.get());
        window->close();
        child->close();
    }
}

