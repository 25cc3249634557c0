/*
 * Models application windows over the machine's window server. Each window holds a server entry by
 * number and a theme frame view with three titlebar buttons and the content view, and it mirrors
 * its frame, level, title, alpha and on-screen state to that entry. A shared registry records the
 * windows made, the key and main windows, the last pointer position and whether a pass is pending.
 * setNeedsUpdate schedules a pass; at the end of the run-loop pass each window lays out, displays
 * and, when layers changed, renders a picture for the server. sendEvent routes mouse and key
 * events, and trackPointer sends tracking-area entries, exits and moves.
 */
#include "AppKit/NSWindow.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "AppKit/NSApplication.h"
#include "AppKit/NSButton.h"
#include "AppKit/NSGestureRecognizer.h"
#include "AppKit/NSRunningApplication.h"
#include "AppKit/NSScreen.h"
#include "AppKit/NSText.h"
#include "AppKit/NSThemeFrame.h"
#include "AppKit/NSTrackingArea.h"
#include "AppKit/NSViewController.h"
#include "Dispatch/RunLoop.h"
#include "ObjC/SharedInstance.h"
#include "Sim/Machine.h"

namespace mac {

// Adds performClose: to the class method table; initWithContentRect gives this selector by name to
// the close button as its action.
MAC_OBJECT_IMPL(NSWindow, NSResponder, [](ObjCClass& c) {
    // What the close button sends.
    c.addMethod("performClose:", [](NSObject& self, const Value& sender) {
        static_cast<NSWindow&>(self).performClose(sender.object());
        return Value();
    });
})

namespace {
// Titlebar buttons are 14-point squares, 6 points apart, starting 8 points from the left edge, so
// they sit at x = 8, 28 and 48.
constexpr CGFloat kButtonSide = 14;
constexpr CGFloat kButtonGap = 6;
constexpr CGFloat kButtonInset = 8;

// This application's windows, in the order they were made, and its key and main ones.
struct WindowRegistry {
    // Weak, so the registry never keeps a window alive; readers skip entries that expired, and
    // close prunes them.
    std::vector<std::weak_ptr<NSWindow>> windows;
    // Key and main are recorded even while the application is inactive; keyWindow and mainWindow
    // add the active check through isKeyWindow and isMainWindow.
    std::weak_ptr<NSWindow> key;
    std::weak_ptr<NSWindow> main;
    // Set by schedulePass and cleared by the pass observer, so any number of requests within one
    // run-loop pass lead to a single pass.
    bool passScheduled = false;
    // Where the last pointer event this application saw put the pointer (window-server space).
    std::optional<CGPoint> pointer;
};

WindowRegistry& windowRegistry() {
    static const SharedInstance<WindowRegistry> instance([] { return std::make_shared<WindowRegistry>(); });
    return *instance.get();
}

sim::WindowServer& server() { return sim::Machine::shared().windowServer(); }

// The pointer as this application knows it: where its last pointer event left it, else where the
// machine has it.
CGPoint seenPointer() { return windowRegistry().pointer.value_or(server().pointerLocation()); }

// A window of this application that the window server moved on a drag follows it on the main loop.
[[maybe_unused]] const bool kFollowsServerDrags = [] {
    // The lookup and the move are queued on the main run loop rather than done in the handler; by
    // then a closed window no longer matches its number, and nothing happens.
    server().setDragHandler([](std::uint32_t number) {
        RunLoop::main().perform([number] {
            if (auto window = NSWindow::withWindowNumber(number)) window->followServerDrag();
        });
    });
    return true;
}();

CGRect sanitized(const CGRect& frame) {
    // Clamps negative sizes to 0 and keeps the origin: {10, 10, -5, 20} becomes {10, 10, 0, 20}.
    return CGRect{frame.origin, {std::max(0.0, frame.size.width), std::max(0.0, frame.size.height)}};
}

// Runs the passes of every window with work at the end of the run-loop pass that asked for them.
void schedulePass() {
    // The observer is added once, on the first request; later calls only set the flag.
    [[maybe_unused]] static const bool observing = [] {
        RunLoop::main().addPassObserver([] {
            // The flag is cleared before the windows run, so a window that asks again during its
            // pass gets the next pass; windows() gives them front to back.
            if (!windowRegistry().passScheduled) return;
            windowRegistry().passScheduled = false;
            for (const auto& window : NSWindow::windows()) window->displayIfNeeded();
        });
        return true;
    }();
    windowRegistry().passScheduled = true;
}
}  // namespace

std::shared_ptr<NSWindow> NSWindow::make(const CGRect& contentRect, std::uint64_t styleMask, NSBackingStoreType, bool) {
    NSApplication::shared();  // the application routes this window's events
    auto window = alloc<NSWindow>();
    window->initWithContentRect(contentRect, styleMask);
    return window;
}

void NSWindow::initWithContentRect(const CGRect& contentRect, std::uint64_t styleMask) {
    styleMask_ = styleMask;
    backgroundColor_ = NSColor::windowBackgroundColor();
    // A non-finite content rectangle becomes the zero rectangle; the frame adds the titlebar
    // height when the mask shows a bar, and negative sizes are then clamped.
    frame_ = sanitized(frameRectForContentRect(CGRectIsFinite(contentRect) ? contentRect : CGRectZero));
    // The theme frame fills the window from origin 0,0 in window space, and events it leaves
    // unhandled go on to the window.
    frameView_ = NSThemeFrame::make(CGRect{{0, 0}, frame_.size});
    frameView_->setNextResponder(self<NSResponder>());
    auto me = self<NSWindow>();
    // The three standard buttons of a titled window; the ones it lacks the ability for are disabled.
    const std::uint64_t abilities[] = {NSWindowStyleMaskClosable, NSWindowStyleMaskMiniaturizable, NSWindowStyleMaskResizable};
    // Buttons are pushed in close, miniaturize, resize order; setStyleMask and
    // standardWindowButton index buttons_ by that order.
    for (std::uint64_t ability : abilities) {
        auto button = NSButton::make(CGRect::make(0, 0, kButtonSide, kButtonSide));
        button->setBordered(false);
        // Each button is enabled when the mask has its bit; buttons are made even for an untitled
        // window, but standardWindowButton then returns none.
        button->setEnabled(styleMask_ & ability);
        buttons_.push_back(button);
        frameView_->titlebar()->addSubview(button);
    }
    buttons_[NSWindowCloseButton]->setTarget(me);
    buttons_[NSWindowCloseButton]->setAction("performClose:");
    // The content view is added under the frame view before setWindowOfSubtree runs, so it
    // receives the window too.
    setContentView(NSView::make(contentRectForFrameRect(CGRect{{0, 0}, frame_.size})));
    frameView_->setWindowOfSubtree(me);
    // The server entry starts off screen; orderFront later marks it on screen.
    placeOnServer();
    layoutFrameView();
    // Registered only after placeOnServer, so windows() and withWindowNumber see the window once
    // it has its server number.
    windowRegistry().windows.push_back(me);
}

NSWindow::~NSWindow() {
    // close has already removed the server entry, and a window whose number is 0 has no entry to
    // remove.
    if (!closed_ && number_) server().removeWindow(static_cast<std::uint32_t>(number_));
}

std::shared_ptr<NSWindow> NSWindow::withWindowNumber(std::int64_t number) {
    // Closed windows are not returned even while they are still registered.
    for (const auto& weak : windowRegistry().windows)
        if (auto w = weak.lock(); w && w->number_ == number && !w->closed_) return w;
    return nullptr;
}

std::vector<std::shared_ptr<NSWindow>> NSWindow::windows() {
    // Keyed by server number so they can be matched against the server's own list.
    std::unordered_map<std::uint32_t, std::shared_ptr<NSWindow>> mine;
    for (const auto& weak : windowRegistry().windows)
        if (auto w = weak.lock(); w && !w->closed_) mine.emplace(static_cast<std::uint32_t>(w->number_), w);
    // Front to back as the window server orders them; only this process's windows are looked at.
    std::vector<std::shared_ptr<NSWindow>> ordered;
    // The server is not asked when no window of this application is alive.
    if (mine.empty()) return ordered;
    // Only windows that the server lists for this process come back, in the server's order.
    for (const auto& w : server().windows(NSRunningApplication::currentApplication()->processIdentifier()))
        if (auto m = mine.find(w->number); m != mine.end()) ordered.push_back(m->second);
    return ordered;
}

std::shared_ptr<NSWindow> NSWindow::keyWindow() {
    auto key = windowRegistry().key.lock();
    // Returns nil while the application is inactive, even though the registry still holds the
    // window.
    return key && key->isKeyWindow() ? key : nullptr;
}

std::shared_ptr<NSWindow> NSWindow::mainWindow() {
    auto main = windowRegistry().main.lock();
    return main && main->isMainWindow() ? main : nullptr;
}

std::shared_ptr<NSView> NSWindow::frameView() const { return frameView_; }

// --- the window server ---

void NSWindow::placeOnServer() {
    sim::Window w;
    w.ownerPid = NSRunningApplication::currentApplication()->processIdentifier();
    w.title = title_;
    // The server keeps frames in flipped space; CGFlip is applied to every frame sent to the
    // server and every frame read back from it.
    w.frame = CGFlip(frame_);
    w.level = level_;
    w.onScreen = false;
    w.source.kind = sim::PictureSource::Kind::none;  // the window shows what it renders
    // number_ is the handle that every later server call for this window uses.
    number_ = server().addWindow(w);
}

void NSWindow::publishFrame() {
    // Flipped before the window server's lock is taken: the flip asks the machine for its screens.
    CGRect flipped = CGFlip(frame_);
    server().update(static_cast<std::uint32_t>(number_), [&](sim::Window& w) { w.frame = flipped; });
}

void NSWindow::setStyleMask(std::uint64_t styleMask) {
    styleMask_ = styleMask;
    // Re-enables each button from its own ability bit in the new mask, then lays out the titlebar
    // again for the new mask.
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const std::uint64_t abilities[] = {NSWindowStyleMaskClosable, NSWindowStyleMaskMiniaturizable, NSWindowStyleMaskResizable};
        buttons_[i]->setEnabled(styleMask & abilities[i]);
    }
    layoutFrameView();
}

void NSWindow::setLevel(NSWindowLevel level) {
    level_ = level;
    server().update(static_cast<std::uint32_t>(number_), [&](sim::Window& w) { w.level = level; });
}

void NSWindow::setTitle(const std::string& title) {
    title_ = title;
    server().update(static_cast<std::uint32_t>(number_), [&](sim::Window& w) { w.title = title; });
    frameView_->titlebar()->setNeedsDisplay(true);
}

// --- geometry ---

CGRect NSWindow::contentRectForFrameRect(const CGRect& frame) const {
    // A titled window loses NSWindowTitlebarHeight from its content height unless its content
    // extends under the bar; the height never drops below 0.
    bool bar = (styleMask_ & NSWindowStyleMaskTitled) && !(styleMask_ & NSWindowStyleMaskFullSizeContentView);
    CGFloat h = std::max(0.0, frame.size.height - (bar ? NSWindowTitlebarHeight : 0));
    return CGRect::make(frame.origin.x, frame.origin.y, frame.size.width, h);
}

CGRect NSWindow::frameRectForContentRect(const CGRect& content) const {
    bool bar = (styleMask_ & NSWindowStyleMaskTitled) && !(styleMask_ & NSWindowStyleMaskFullSizeContentView);
    // Undoes contentRectForFrameRect for heights that were not clamped; the origin is kept, so
    // content and frame share their bottom-left corner.
    return CGRect::make(content.origin.x, content.origin.y, content.size.width, content.size.height + (bar ? NSWindowTitlebarHeight : 0));
}

void NSWindow::layoutFrameView() {
    frameView_->setFrame(CGRect{{0, 0}, frame_.size});
    bool titled = styleMask_ & NSWindowStyleMaskTitled;
    frameView_->layoutTitlebar(titled, titlebarTransparent_, titleVisibility_ == NSWindowTitleVisible);
    CGFloat x = kButtonInset;
    for (const auto& button : buttons_) {
        // Each button is centred vertically in the bar at y = (NSWindowTitlebarHeight - 14) / 2.
        button->setFrame(CGRect::make(x, (NSWindowTitlebarHeight - kButtonSide) / 2, kButtonSide, kButtonSide));
        x += kButtonSide + kButtonGap;
    }
    // The content view can be empty after setContentView(nullptr).
    if (contentView_) contentView_->setFrame(contentRectForFrameRect(CGRect{{0, 0}, frame_.size}));
    // Schedules a pass so the new geometry is laid out, drawn and committed.
    setNeedsUpdate();
}

void NSWindow::setFrame(const CGRect& frame, bool display) {
    // A non-finite frame is ignored entirely, with no notification.
    if (!CGRectIsFinite(frame)) return;
    CGRect f = sanitized(frame);
    bool moved = !(f.origin == frame_.origin), resized = !(f.size == frame_.size);
    // An unchanged frame posts nothing and skips the server update.
    if (!moved && !resized) return;
    // The delta is taken before frame_ changes: moving from (100, 100) to (130, 90) gives (30,
    // -10), which is applied to each child.
    CGPoint delta{f.origin.x - frame_.origin.x, f.origin.y - frame_.origin.y};
    frame_ = f;
    // Only a size change lays out the frame view again; a move needs only the server and the
    // children updated.
    if (resized) layoutFrameView();
    publishFrame();
    if (moved) moveChildren(delta);
    // When both change, the resize notification comes before the move notification.
    if (resized) post(NSWindowDidResizeNotification);
    if (moved) post(NSWindowDidMoveNotification);
    if (display) displayIfNeeded();
}

void NSWindow::setFrameOrigin(CGPoint origin) { setFrame(CGRect{origin, frame_.size}, false); }

void NSWindow::moveChildren(CGPoint delta) {
    // Children keep their offset from the parent; each child's own setFrame moves its children in
    // turn.
    for (const auto& child : children_) child->setFrameOrigin({child->frame_.origin.x + delta.x, child->frame_.origin.y + delta.y});
}

void NSWindow::followServerDrag() {
    // A closed window, or one the server no longer has, is left alone.
    auto placed = closed_ ? nullptr : server().window(static_cast<std::uint32_t>(number_));
    if (!placed) return;
    CGPoint origin = CGFlip(placed->frame).origin;
    if (origin == frame_.origin) return;
    CGPoint delta{origin.x - frame_.origin.x, origin.y - frame_.origin.y};
    // Only the origin is copied, and the server is not told again because it already holds this
    // frame.
    frame_.origin = origin;
    moveChildren(delta);
    post(NSWindowDidMoveNotification);
}

void NSWindow::setContentSize(CGSize size) {
    CGRect content = contentRectForFrameRect(frame_);
    // Keeps the content origin and swaps in the new size; a titled window asked for 500x200 gets a
    // frame height of 200 plus NSWindowTitlebarHeight.
    CGRect frame = frameRectForContentRect(CGRect{content.origin, size});
    setFrame(frame, false);
}

void NSWindow::center() {
    auto s = screen();
    // A window on no screen falls back to the main screen; if there is no screen at all, nothing
    // moves.
    if (!s) s = NSScreen::mainScreen();
    if (!s) return;
    CGRect visible = s->visibleFrame();
    // Centred across, and a third of the free height below the top: a little above the middle.
    CGFloat x = visible.origin.x + (visible.size.width - frame_.size.width) / 2;
    // With a visible frame of (0, 0, 1440, 900) and a 400x300 window: x = 520 and y = 600 * 2/3 =
    // 400, leaving 200 points above the window and 400 below it.
    CGFloat y = visible.origin.y + (visible.size.height - frame_.size.height) * 2 / 3;
    setFrameOrigin({std::floor(x), std::floor(y)});
}

std::shared_ptr<NSScreen> NSWindow::screen() const {
    // Picks the screen sharing the most area with the frame; a tie keeps the earlier screen, and a
    // frame on no screen returns nil.
    std::shared_ptr<NSScreen> best;
    CGFloat bestArea = 0;
    for (const auto& s : NSScreen::screens()) {
        CGRect overlap = s->frame().intersection(frame_);
        CGFloat area = overlap.size.width * overlap.size.height;
        if (area > bestArea) {
            bestArea = area;
            best = s;
        }
    }
    return best;
}

// Screen space is window space shifted by the frame origin; no flip happens here, because callers
// flip to and from server space.
CGPoint NSWindow::convertPointToScreen(CGPoint p) const { return {p.x + frame_.origin.x, p.y + frame_.origin.y}; }
CGPoint NSWindow::convertPointFromScreen(CGPoint p) const { return {p.x - frame_.origin.x, p.y - frame_.origin.y}; }

// --- content ---

void NSWindow::setContentView(const std::shared_ptr<NSView>& view) {
    // Setting the same view again does nothing, so it is not removed and re-added.
    if (view == contentView_) return;
    if (contentView_) contentView_->removeFromSuperview();
    contentView_ = view;
    if (!view) return;
    // Detaches the view from any earlier superview, then sizes it to the content area and makes it
    // follow the frame view's resizes.
    view->removeFromSuperview();
    view->setFrame(contentRectForFrameRect(CGRect{{0, 0}, frame_.size}));
    view->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
    // Inserted below the titlebar, so the bar draws over content that extends beneath it.
    frameView_->addSubview(view, NSWindowBelow, frameView_->titlebar());
    setNeedsUpdate();
}

void NSWindow::setContentViewController(const std::shared_ptr<NSViewController>& controller) {
    contentViewController_ = controller;
    if (!controller) return;
    // Loads the view if it is not loaded yet, running loadView and viewDidLoad.
    auto view = controller->view();
    // The size is read before setContentView, which resizes the view to the current content area.
    CGSize size = view->frame().size;
    setContentView(view);
    // As in AppKit, the window takes the size of the controller's view.
    if (size.width > 0 && size.height > 0) setContentSize(size);
}

std::shared_ptr<NSButton> NSWindow::standardWindowButton(NSWindowButton which) const {
    // An untitled window exposes no buttons, and an index outside the three made returns nil.
    if (!(styleMask_ & NSWindowStyleMaskTitled) || which < 0 || static_cast<std::size_t>(which) >= buttons_.size()) return nullptr;
    return buttons_[static_cast<std::size_t>(which)];
}

// --- look ---

void NSWindow::setBackgroundColor(const NSColorRef& color) {
    backgroundColor_ = color;
    frameView_->setNeedsDisplay(true);
}

void NSWindow::setAlphaValue(CGFloat alpha) {
    if (!std::isfinite(alpha)) return;
    // Non-finite alpha is ignored; other values are clamped, so 1.5 becomes 1 and -0.2 becomes 0.
    alpha_ = std::clamp(alpha, 0.0, 1.0);
    server().update(static_cast<std::uint32_t>(number_), [&](sim::Window& w) { w.alpha = alpha_; });
}

void NSWindow::setTitlebarAppearsTransparent(bool transparent) {
    titlebarTransparent_ = transparent;
    layoutFrameView();
}

void NSWindow::setTitleVisibility(NSWindowTitleVisibility visibility) {
    titleVisibility_ = visibility;
    layoutFrameView();
}

void NSWindow::setAppearance(const std::shared_ptr<NSAppearance>& appearance) {
    appearance_ = appearance;
    // Recomputed through the frame view's whole subtree, which tells the views whose effective
    // appearance changed.
    frameView_->updateEffectiveAppearance();
}

std::shared_ptr<NSAppearance> NSWindow::effectiveAppearance() const {
    // Falls back to the application's appearance when the window sets none.
    return appearance_ ? appearance_ : NSApplication::shared()->effectiveAppearance();
}

void NSWindow::setIgnoresMouseEvents(bool ignores) {
    ignoresMouseEvents_ = ignores;
    server().update(static_cast<std::uint32_t>(number_), [&](sim::Window& w) { w.ignoresMouseEvents = ignores; });
}

// --- ordering and status ---

void NSWindow::orderFront(const ObjectRef&) {
    if (closed_) return;
    // Only a window that was hidden counts as appearing, so the controller callbacks, the
    // appearance refresh and the tracking reset happen once per showing.
    bool appearing = !visible_;
    // The content controller hears its view come on screen, as in AppKit.
    auto controller = appearing ? contentViewController_ : nullptr;
    if (controller) controller->viewWillAppear();
    visible_ = true;
    server().update(static_cast<std::uint32_t>(number_), [](sim::Window& w) { w.onScreen = true; });
    server().orderFront(static_cast<std::uint32_t>(number_));
    if (appearing) {
        frameView_->updateEffectiveAppearance();
        // Tracking areas forget the pointer; displayIfNeeded places them again later without
        // sending events.
        forgetTrackingAreas();
        // Forces a render on the first pass after showing, even if no layer changed.
        needsCommit_ = true;
    }
    setNeedsUpdate();
    // Children are ordered front after their parent on the server.
    for (const auto& child : children_) child->orderFront();
    if (controller) controller->viewDidAppear();
}

void NSWindow::orderFrontRegardless() { orderFront(); }

void NSWindow::orderBack(const ObjectRef&) {
    if (closed_) return;
    // orderFront runs first so the window and its children are shown, then the server moves this
    // window to the back.
    orderFront();
    server().orderBack(static_cast<std::uint32_t>(number_));
}

void NSWindow::orderOut(const ObjectRef&) {
    // Ordering out a window that is already hidden does nothing, so the controller never hears
    // disappear twice.
    if (closed_ || !visible_) return;
    // Keeps the window alive through the controller callbacks and notifications below.
    auto hold = self<NSWindow>();
    auto controller = contentViewController_;
    if (controller) controller->viewWillDisappear();
    visible_ = false;
    for (const auto& child : children_) child->orderOut();
    server().update(static_cast<std::uint32_t>(number_), [](sim::Window& w) { w.onScreen = false; });
    WindowRegistry& r = windowRegistry();
    // The old status is read before resigning; main is cleared directly rather than through
    // makeMainWindow.
    bool wasKey = r.key.lock().get() == this, wasMain = r.main.lock().get() == this;
    if (wasKey) resignKey();
    if (wasMain) {
        r.main.reset();
        post(NSWindowDidResignMainNotification);
    }
    // Key and main status go to the frontmost visible window that can take them.
    for (const auto& w : windows()) {
        if (w.get() == this || !w->isVisible()) continue;
        if (wasKey && w->canBecomeKeyWindow()) {
            w->becomeKey();
            wasKey = false;
        }
        if (wasMain && w->canBecomeMainWindow()) {
            w->makeMainWindow();
            wasMain = false;
        }
    }
    if (controller) controller->viewDidDisappear();
}

void NSWindow::makeKeyAndOrderFront(const ObjectRef& sender) {
    orderFront(sender);
    // Ordered front first because makeKeyWindow makes the window main only through
    // canBecomeMainWindow, which needs it visible.
    makeKeyWindow();
}

void NSWindow::makeKeyWindow() {
    // Refuses closed windows, windows whose mask has neither titled nor resizable, and the current
    // key window, so notifications never repeat.
    if (closed_ || !canBecomeKeyWindow() || windowRegistry().key.lock().get() == this) return;
    if (auto old = windowRegistry().key.lock()) old->resignKey();
    becomeKey();
    if (canBecomeMainWindow()) makeMainWindow();
}

void NSWindow::becomeKey() {
    // Does not tell the old key window; callers resign it first.
    windowRegistry().key = self<NSWindow>();
    post(NSWindowDidBecomeKeyNotification);
    // Forces a commit so the next pass renders even when no layer changed.
    needsCommit_ = true;
    setNeedsUpdate();
}

void NSWindow::resignKey() {
    windowRegistry().key.reset();
    post(NSWindowDidResignKeyNotification);
}

void NSWindow::makeMainWindow() {
    if (closed_ || !canBecomeMainWindow() || windowRegistry().main.lock().get() == this) return;
    // The old main window only hears the notification; its registry entry is overwritten on the
    // next line.
    if (auto old = windowRegistry().main.lock()) old->post(NSWindowDidResignMainNotification);
    windowRegistry().main = self<NSWindow>();
    post(NSWindowDidBecomeMainNotification);
}

// Key status needs the application to be the active one, as on macOS.
bool NSWindow::isKeyWindow() const { return windowRegistry().key.lock().get() == this && NSApplication::shared()->isActive(); }

bool NSWindow::isMainWindow() const { return windowRegistry().main.lock().get() == this && NSApplication::shared()->isActive(); }

// A window can become key when its mask has titled or resizable.
bool NSWindow::canBecomeKeyWindow() const { return (styleMask_ & (NSWindowStyleMaskTitled | NSWindowStyleMaskResizable)) != 0; }

// Main status also needs the window on screen.
bool NSWindow::canBecomeMainWindow() const { return canBecomeKeyWindow() && isVisible(); }

void NSWindow::performClose(const ObjectRef&) {
    // A delegate that answers false stops the close; with no delegate the window closes.
    if (auto d = delegate(); d && !d->windowShouldClose(self<NSWindow>())) return;
    close();
}

void NSWindow::close() {
    if (closed_) return;
    auto hold = self<NSWindow>();
    auto notification = NSNotification::make(NSWindowWillCloseNotification, self<NSObject>());
    // The delegate hears willClose before the centre's observers, with the same notification
    // object.
    if (auto d = delegate()) d->windowWillClose(notification);
    NSNotificationCenter::defaultCenter()->postNotification(notification);
    // Ordered out while still open, so key and main status move to another window and the
    // controller hears disappear.
    orderOut();
    if (auto parent = parentWindow()) parent->removeChildWindow(hold);
    // Marked closed only after orderOut, whose closed_ guard would otherwise skip it.
    closed_ = true;
    // Removed from the server here, which is why the destructor skips closed windows.
    server().removeWindow(static_cast<std::uint32_t>(number_));
    picture_.reset();
    renderer_.reset();
    // Also prunes the registry entries of windows already destroyed.
    std::erase_if(windowRegistry().windows, [&](const std::weak_ptr<NSWindow>& w) { return w.expired() || w.lock().get() == this; });
}

// --- responders ---

std::shared_ptr<NSText> NSWindow::fieldEditor() {
    // One field editor per window, made on the first request and reused after that.
    if (!fieldEditor_) fieldEditor_ = NSText::make();
    return fieldEditor_;
}

std::shared_ptr<NSResponder> NSWindow::firstResponder() const {
    if (auto r = firstResponder_.lock()) return r;
    // With no first responder set, the window itself answers.
    return std::const_pointer_cast<NSWindow>(std::static_pointer_cast<const NSWindow>(shared_from_this()));
}

bool NSWindow::makeFirstResponder(const std::shared_ptr<NSResponder>& responder) {
    auto current = firstResponder_.lock();
    // Asking for the current responder again succeeds with no resign or become calls; nil after
    // nil still runs the steps below.
    if (responder == current && responder) return true;
    // A responder that refuses to resign keeps the status, and the call fails.
    if (current && !current->resignFirstResponder()) return false;
    // The counter lets the code detect whether becomeFirstResponder changed the responder itself.
    std::uint64_t generation = ++responderChanges_;
    firstResponder_.reset();
    // nil, or the window itself, leaves firstResponder_ empty, so firstResponder() returns the
    // window.
    if (!responder || responder.get() == this) return true;
    // If the new responder refuses, the old one has already resigned, and the window is left as
    // first responder.
    if (!responder->acceptsFirstResponder() || !responder->becomeFirstResponder()) return false;
    // becomeFirstResponder may hand the status on (a text field to its field editor): keep that.
    if (generation == responderChanges_) firstResponder_ = responder;
    return true;
}

void NSWindow::viewWillLeave(const NSView& view) {
    viewWasHidden(view);
    auto down = mouseDownView_.lock();
    // A mouse-down view that leaves the window stops receiving drags and the mouse-up.
    if (down && down->isDescendantOf(&view)) mouseDownView_.reset();
}

void NSWindow::viewWasHidden(const NSView& view) {
    auto r = firstResponder_.lock();
    auto* v = dynamic_cast<NSView*>(r.get());
    // Clears the status only for a responder inside the hidden subtree; the counter bump stops a
    // becomeFirstResponder in progress from storing its responder.
    if (v && v->isDescendantOf(&view)) {
        firstResponder_.reset();
        ++responderChanges_;
    }
}

// --- events ---

std::shared_ptr<NSView> NSWindow::viewAt(CGPoint windowPoint) const { return frameView_->hitTest(windowPoint); }

namespace {
// The recognisers of a view and its ancestors, innermost first.
std::vector<std::shared_ptr<NSGestureRecognizer>> recognizersFor(const std::shared_ptr<NSView>& view) {
    std::vector<std::shared_ptr<NSGestureRecognizer>> found;
    // Walks up from the view through its superviews; a nil view yields no recognisers.
    for (auto v = view; v; v = v->superview())
        for (const auto& g : v->gestureRecognizers())
            if (g->isEnabled()) found.push_back(g);
    return found;
}
}  // namespace

void NSWindow::sendEvent(const NSEventRef& event) {
    // Nil events and events for a closed window are dropped.
    if (!event || closed_) return;
    auto hold = self<NSWindow>();
    displayIfNeeded();  // events meet the layout the user sees
    if (event->input().isMouse()) return sendMouseEvent(event);
    sendKeyEvent(event);
}

void NSWindow::sendMouseEvent(const NSEventRef& event) {
    switch (event->type()) {
        case NSEventTypeLeftMouseDown: {
            auto view = viewAt(event->locationInWindow());
            // The click first makes the window key and orders it front, then decides whether the
            // view gets the click.
            if (!isKeyWindow()) makeKeyAndOrderFront();
            // The click that only brought the application forward reaches the view when it wants it.
            if (event->input().activatedOwner && view && !view->acceptsFirstMouse(event)) return;
            // Recorded before delivery so drags and the mouse-up go to this view; a nil view is
            // recorded too, so later drags reach no view.
            mouseDownView_ = view;
            // Recognisers see the event before the view, innermost first.
            for (const auto& g : recognizersFor(view)) g->mouseDown(event);
            if (view) view->mouseDown(event);
            // After the view handles the mouse-down, a view that allows it also starts a
            // background drag.
            if (view && view->mouseDownCanMoveWindow()) beginDragByBackground(event);
            return;
        }
        case NSEventTypeLeftMouseDragged: {
            auto view = mouseDownView_.lock();
            for (const auto& g : recognizersFor(view)) g->mouseDragged(event);
            if (view) view->mouseDragged(event);
            return;
        }
        case NSEventTypeLeftMouseUp: {
            // The mouse-up goes to the view that took the mouse-down, wherever the pointer is.
            auto view = mouseDownView_.lock();
            // Cleared before delivery, so the record ends with this click.
            mouseDownView_.reset();
            for (const auto& g : recognizersFor(view)) g->mouseUp(event);
            if (view) view->mouseUp(event);
            return;
        }
        // Right clicks and scrolling go to whatever view is under the point at each event, with no
        // link to an earlier mouse-down.
        case NSEventTypeRightMouseDown:
            if (auto view = viewAt(event->locationInWindow())) view->rightMouseDown(event);
            return;
        case NSEventTypeRightMouseUp:
            if (auto view = viewAt(event->locationInWindow())) view->rightMouseUp(event);
            return;
        case NSEventTypeScrollWheel:
            if (auto view = viewAt(event->locationInWindow())) view->scrollWheel(event);
            return;
        case NSEventTypeMouseMoved:
            // Moves reach the first responder only when the window accepts them; trackPointer
            // handles moves for tracking areas separately.
            if (acceptsMouseMoved_) firstResponder()->mouseMoved(event);
            return;
        default: return;
    }
}

void NSWindow::mouseDown(const NSEventRef& event) {
    // A mouse-down that reaches the window through the responder chain starts a background drag if
    // it can; otherwise NSResponder's handling runs.
    if (!beginDragByBackground(event)) NSResponder::mouseDown(event);
}

bool NSWindow::beginDragByBackground(const NSEventRef& event) {
    // Dragging needs movable-by-background, a movable and visible window outside full screen, and
    // a left mouse-down.
    if (!movableByBackground_ || !movable_ || !visible_ || (styleMask_ & NSWindowStyleMaskFullScreen) || event->type() != NSEventTypeLeftMouseDown)
        return false;
    // The click point goes from window space to screen space, then is flipped into the server's
    // space, where the drag is tracked.
    CGPoint grab = CGFlip(convertPointToScreen(event->locationInWindow()));
    return server().beginWindowDrag(static_cast<std::uint32_t>(number_), grab);
}

void NSWindow::sendKeyEvent(const NSEventRef& event) {
    // With no first responder set, key events go to the window itself through firstResponder().
    auto responder = firstResponder();
    switch (event->type()) {
        case NSEventTypeKeyDown: responder->keyDown(event); return;
        case NSEventTypeKeyUp: responder->keyUp(event); return;
        case NSEventTypeFlagsChanged: responder->flagsChanged(event); return;
        default: return;
    }
}

// --- pointer tracking ---

std::vector<std::pair<std::shared_ptr<NSTrackingArea>, bool>> NSWindow::trackingAreasAt(CGPoint serverPoint) const {
    // The point arrives in server space and is flipped and offset into window space.
    CGPoint windowPoint = convertPointFromScreen(CGFlip(serverPoint));
    auto under = server().windowAt(serverPoint);
    // An area counts as inside only if the server has this window under the point, so a covered
    // window never sees the pointer.
    bool overMe = visible_ && !closed_ && under && static_cast<std::int64_t>(*under) == number_;
    bool appActive = NSApplication::shared()->isActive(), key = isKeyWindow();
    auto responder = firstResponder_.lock();
    std::vector<std::pair<std::shared_ptr<NSTrackingArea>, bool>> found;
    // Depth-first walk with an explicit stack; hidden views are still walked, but their areas are
    // reported as outside.
    std::vector<std::shared_ptr<NSView>> pending{frameView_};
    while (!pending.empty()) {
        auto view = pending.back();
        pending.pop_back();
        bool shown = !view->isHiddenOrHasHiddenAncestor();
        for (const auto& area : view->trackingAreas()) {
            std::uint64_t o = area->options();
            // Active when the options ask for always, for an active application, for the key
            // window, or for this view being first responder, and that condition holds.
            bool active = (o & NSTrackingActiveAlways) || ((o & NSTrackingActiveInActiveApp) && appActive) ||
                          ((o & NSTrackingActiveInKeyWindow) && key) || ((o & NSTrackingActiveWhenFirstResponder) && responder == view);
            // NSTrackingInVisibleRect follows the view's visible rect instead of the stored rect.
            CGRect rect = (o & NSTrackingInVisibleRect) ? view->visibleRect() : area->rect();
            // The window point is converted to the view's space and tested with the view's own
            // flipping.
            found.emplace_back(area, active && overMe && shown && view->mouseInRect(view->convertPointFromView(windowPoint, nullptr), rect));
        }
        for (const auto& sub : view->subviews()) pending.push_back(sub);
    }
    return found;
}

void NSWindow::placeTrackingAreas(CGPoint serverPoint) {
    // Only moves areas to inside, without events; an area already inside is left as it is, so
    // exits come only from trackPointer.
    for (const auto& [area, inside] : trackingAreasAt(serverPoint))
        if (!area->pointerInside()) area->setPointerInside(inside);
}

void NSWindow::forgetTrackingAreas() {
    std::vector<std::shared_ptr<NSView>> pending{frameView_};
    while (!pending.empty()) {
        auto view = pending.back();
        pending.pop_back();
        for (const auto& area : view->trackingAreas()) area->forgetPointer();
        for (const auto& sub : view->subviews()) pending.push_back(sub);
    }
}

void NSWindow::trackPointer(CGPoint location, NSEventType type) {
    bool moving = type == NSEventTypeMouseMoved, dragging = type == NSEventTypeLeftMouseDragged;
    // from is the last position this application saw, or the machine's pointer before any event.
    CGPoint from = seenPointer();
    // Stored before the early return, so the next call starts from here.
    windowRegistry().pointer = location;
    // A click or a scroll where the pointer already was is no motion.
    if (!moving && !dragging && from == location) return;
    struct Change {
        std::shared_ptr<NSWindow> window;
        std::shared_ptr<NSTrackingArea> area;
        bool inside;
    };
    // Changes and moves are gathered across all windows first and delivered afterwards, so
    // handlers cannot disturb the scan.
    std::vector<Change> changes, moves;
    for (const auto& window : windows()) {
        if (!window->isVisible()) continue;
        // Areas made since the window last looked start on the side the pointer came from.
        window->placeTrackingAreas(from);
        for (const auto& [area, inside] : window->trackingAreasAt(location)) {
            // An area whose side differs from its stored side changes; an area staying inside gets
            // a move only for a mouse-moved event with NSTrackingMouseMoved.
            if (inside != area->pointerInside()) changes.push_back({window, area, inside});
            else if (inside && moving && (area->options() & NSTrackingMouseMoved)) moves.push_back({window, area, inside});
        }
    }
    // Exits before entries, so a pointer moving between neighbours leaves one, then enters the next.
    std::stable_sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return !a.inside && b.inside; });
    // stable_sort keeps the scan order within the exits and within the entries.
    for (const auto& c : changes) {
        // The side is stored even when the area sends no events, so the same change is not
        // reported again.
        c.area->setPointerInside(c.inside);
        if (!(c.area->options() & NSTrackingMouseEnteredAndExited)) continue;
        auto owner = c.area->owner();
        // An area whose owner is gone changes side silently.
        if (!owner) continue;
        CGPoint windowPoint = c.window->convertPointFromScreen(CGFlip(location));
        auto e = NSEvent::enterExitEvent(c.inside ? NSEventTypeMouseEntered : NSEventTypeMouseExited, windowPoint, c.window->number_, c.area);
        c.inside ? owner->mouseEntered(e) : owner->mouseExited(e);
    }
    for (const auto& m : moves)
        if (auto owner = m.area->owner())
            owner->mouseMoved(NSEvent::mouseEvent(NSEventTypeMouseMoved, m.window->convertPointFromScreen(CGFlip(location)), 0, m.window->number_, 0));
}

// --- passes ---

void NSWindow::setNeedsUpdate() {
    needsUpdate_ = true;
    schedulePass();
}

void NSWindow::displayIfNeeded() {
    if (closed_) return;
    auto hold = self<NSWindow>();
    auto root = frameView_->renderingLayer();
    // When the frame view's rendering layer is new (the first pass, or the layer was replaced), a
    // handler is hooked to it so any layer change asks for a commit and a pass.
    if (root != hookedLayer_) {
        hookedLayer_ = root;
        // Held weakly so the layer does not keep the window alive.
        std::weak_ptr<NSWindow> weak = hold;
        root->setChangeHandler([weak] {
            if (auto w = weak.lock()) {
                w->needsCommit_ = true;
                w->setNeedsUpdate();
            }
        });
        needsCommit_ = true;
    }
    // Nothing runs unless a pass was asked for or the layers changed.
    if (!needsUpdate_ && !needsCommit_) return;
    needsUpdate_ = false;
    // Layout runs before display, so drawing sees the final frames.
    frameView_->layoutSubtreeIfNeeded();
    frameView_->displayIfNeeded();
    needsUpdate_ = false;  // what the passes themselves asked for is done
    // A hidden window keeps needsCommit_ set, so it renders when shown again.
    if (needsCommit_ && visible_) {
        render();
        needsCommit_ = false;  // what the render itself redisplayed is in this frame
    }
    // Areas the passes made take the pointer's side, with no event: only motion sends those.
    if (visible_) placeTrackingAreas(seenPointer());
}

void NSWindow::display() {
    // Forces a full redraw and a render even when nothing else changed.
    frameView_->setNeedsDisplay(true);
    needsCommit_ = true;
    displayIfNeeded();
}

void NSWindow::render() {
    // Renders the frame view's layer tree at the window's size in pixels.
    auto picture = renderer_.render(*frameView_->renderingLayer(), sim::PixelsFor(frame_.size.width), sim::PixelsFor(frame_.size.height));
    // A picture identical to the last one is not sent to the server again.
    if (picture == picture_ && picture_) return;
    picture_ = std::move(picture);
    server().setPicture(static_cast<std::uint32_t>(number_), picture_);
}

sim::BitmapRef NSWindow::picture() const { return picture_; }

void NSWindow::performMiniaturize(const ObjectRef& sender) {
    // A window whose mask lacks miniaturizable ignores the request; miniaturize itself does not
    // check the mask.
    if (styleMask_ & NSWindowStyleMaskMiniaturizable) miniaturize(sender);
}

void NSWindow::miniaturize(const ObjectRef&) {
    if (closed_ || miniaturized_) return;
    // Key and main status move on as in orderOut; the server entry is then marked minimized.
    orderOut();
    miniaturized_ = true;
    server().update(static_cast<std::uint32_t>(number_), [](sim::Window& w) { w.minimized = true; });
    post(NSWindowDidMiniaturizeNotification);
}

void NSWindow::deminiaturize(const ObjectRef&) {
    if (closed_ || !miniaturized_) return;
    // The flag is cleared and the server told before orderFront shows the window.
    miniaturized_ = false;
    server().update(static_cast<std::uint32_t>(number_), [](sim::Window& w) { w.minimized = false; });
    orderFront();
    post(NSWindowDidDeminiaturizeNotification);
}

void NSWindow::toggleFullScreen(const ObjectRef&) {
    if (closed_) return;
    // The mask's full-screen bit decides the direction.
    bool entering = !(styleMask_ & NSWindowStyleMaskFullScreen);
    if (entering) {
        // Saved so that leaving full screen restores this frame.
        frameBeforeFullScreen_ = frame_;
        auto s = screen();
        if (!s) s = NSScreen::mainScreen();
        // The bit is set before the frame changes, so layout and beginDragByBackground already see
        // full screen.
        setStyleMask(styleMask_ | NSWindowStyleMaskFullScreen);
        // With no screen at all, the mask changes but the frame stays.
        if (s) setFrame(s->frame(), true);
    } else {
        setStyleMask(styleMask_ & ~std::uint64_t{NSWindowStyleMaskFullScreen});
        setFrame(frameBeforeFullScreen_, true);
    }
    server().update(static_cast<std::uint32_t>(number_), [entering](sim::Window& w) { w.fullScreen = entering; });
    post(entering ? NSWindowDidEnterFullScreenNotification : NSWindowDidExitFullScreenNotification);
}

void NSWindow::addChildWindow(const std::shared_ptr<NSWindow>& child, Ordering) {
    // A nil child, or the window itself, is refused.
    if (!child || child.get() == this) return;
    // A child leaves any earlier parent first.
    if (auto old = child->parentWindow()) old->removeChildWindow(child);
    child->parent_ = self<NSWindow>();
    children_.push_back(child);
    // Shown at once only if the parent is visible; otherwise it appears when the parent's
    // orderFront runs.
    if (visible_) child->orderFront();
}

void NSWindow::removeChildWindow(const std::shared_ptr<NSWindow>& child) {
    // Removing a window that is not a child does nothing.
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    child->parent_.reset();
    children_.erase(it);
}

void NSWindow::post(const char* name) {
    auto notification = NSNotification::make(name, std::const_pointer_cast<NSObject>(shared_from_this()));
    // The delegate hears only the key, resign-key, resize and move notifications through its own
    // methods, and it hears them before the default centre posts.
    if (auto d = delegate()) {
        std::string n = name;
        if (n == NSWindowDidBecomeKeyNotification) d->windowDidBecomeKey(notification);
        if (n == NSWindowDidResignKeyNotification) d->windowDidResignKey(notification);
        if (n == NSWindowDidResizeNotification) d->windowDidResize(notification);
        if (n == NSWindowDidMoveNotification) d->windowDidMove(notification);
    }
    NSNotificationCenter::defaultCenter()->postNotification(notification);
}

}  // namespace mac
