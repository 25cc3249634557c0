#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppKit/NSAppearance.h"
#include "AppKit/NSColor.h"
#include "AppKit/NSEvent.h"
#include "AppKit/NSResponder.h"
#include "AppKit/NSView.h"
#include "CoreGraphics/CGGeometry.h"
#include "Foundation/NSNotificationCenter.h"
#include "QuartzCore/CARenderer.h"
#include "Sim/Bitmap.h"

namespace mac {

class NSButton;
class NSScreen;
class NSViewController;
class NSWindowController;
class NSTrackingArea;
class NSText;
class NSThemeFrame;

enum NSWindowStyleMask : std::uint64_t {
    NSWindowStyleMaskBorderless = 0,
    NSWindowStyleMaskTitled = 1 << 0,
    NSWindowStyleMaskClosable = 1 << 1,
    NSWindowStyleMaskMiniaturizable = 1 << 2,
    NSWindowStyleMaskResizable = 1 << 3,
    NSWindowStyleMaskUtilityWindow = 1 << 4,
    NSWindowStyleMaskNonactivatingPanel = 1 << 7,
    NSWindowStyleMaskFullScreen = 1 << 14,
    NSWindowStyleMaskFullSizeContentView = 1 << 15,
};

enum NSBackingStoreType : std::uint64_t { NSBackingStoreRetained = 0, NSBackingStoreNonretained = 1, NSBackingStoreBuffered = 2 };
enum NSWindowButton : std::int64_t { NSWindowCloseButton = 0, NSWindowMiniaturizeButton = 1, NSWindowZoomButton = 2 };
enum NSWindowTitleVisibility : std::int64_t { NSWindowTitleVisible = 0, NSWindowTitleHidden = 1 };

using NSWindowLevel = std::int64_t;
inline constexpr NSWindowLevel NSNormalWindowLevel = 0;
inline constexpr NSWindowLevel NSFloatingWindowLevel = 3;
inline constexpr NSWindowLevel NSModalPanelWindowLevel = 8;
inline constexpr NSWindowLevel NSMainMenuWindowLevel = 24;
inline constexpr NSWindowLevel NSStatusWindowLevel = 25;
inline constexpr NSWindowLevel NSPopUpMenuWindowLevel = 101;
inline constexpr NSWindowLevel NSScreenSaverWindowLevel = 1000;

inline constexpr const char* NSWindowDidBecomeKeyNotification = "NSWindowDidBecomeKeyNotification";
inline constexpr const char* NSWindowDidResignKeyNotification = "NSWindowDidResignKeyNotification";
inline constexpr const char* NSWindowDidBecomeMainNotification = "NSWindowDidBecomeMainNotification";
inline constexpr const char* NSWindowDidResignMainNotification = "NSWindowDidResignMainNotification";
inline constexpr const char* NSWindowWillCloseNotification = "NSWindowWillCloseNotification";
inline constexpr const char* NSWindowDidResizeNotification = "NSWindowDidResizeNotification";
inline constexpr const char* NSWindowDidMoveNotification = "NSWindowDidMoveNotification";
inline constexpr const char* NSWindowDidMiniaturizeNotification = "NSWindowDidMiniaturizeNotification";
inline constexpr const char* NSWindowDidDeminiaturizeNotification = "NSWindowDidDeminiaturizeNotification";
inline constexpr const char* NSWindowDidEnterFullScreenNotification = "NSWindowDidEnterFullScreenNotification";
inline constexpr const char* NSWindowDidExitFullScreenNotification = "NSWindowDidExitFullScreenNotification";

// The height of a title bar above a titled window's content.
inline constexpr CGFloat NSWindowTitlebarHeight = 28;

// What a window tells its delegate; everything does nothing (or allows) unless overridden.
class NSWindowDelegate {
public:
    virtual ~NSWindowDelegate() = default;
    virtual bool windowShouldClose(const std::shared_ptr<NSWindow>&) { return true; }
    virtual void windowWillClose(const std::shared_ptr<NSNotification>&) {}
    virtual void windowDidBecomeKey(const std::shared_ptr<NSNotification>&) {}
    virtual void windowDidResignKey(const std::shared_ptr<NSNotification>&) {}
    virtual void windowDidResize(const std::shared_ptr<NSNotification>&) {}
    virtual void windowDidMove(const std::shared_ptr<NSNotification>&) {}
};

// A window of this application, and a window of the machine's window server. Rules:
// - Coordinates: `frame` is in AppKit's screen space (origin at the bottom left of the primary
//   screen, y up); the window server keeps the same rectangle flipped (top left, y down). The
//   content view fills the frame, less the title bar of a titled window without a full-size
//   content view. Non-finite frames are refused; negative sizes become zero.
// - The view tree hangs below a frame view that draws the background and the title bar and holds
//   the standard buttons; the window renders that tree and hands the picture to the window server
//   at the end of each main run-loop pass in which something changed (layout, display, commit).
//   A commit redraws only the region its changes damaged (see CARenderer).
// - Key and main status follow AppKit: only a visible window that can become key (a titled one, by
//   default) becomes key, one key window per application; ordering a window out or closing it
//   gives key status to the next visible window that can take it.
// Main thread only.
class NSWindow : public NSResponder {
    MAC_OBJECT(NSWindow)
public:
    // initWithContentRect:styleMask:backing:defer: (the window is not yet on screen).
    static std::shared_ptr<NSWindow> make(const CGRect& contentRect, std::uint64_t styleMask, NSBackingStoreType backing = NSBackingStoreBuffered,
                                          bool defer = true);
    // The window of a window number of this application; empty for others.
    static std::shared_ptr<NSWindow> withWindowNumber(std::int64_t number);
    // Every window of this application that has not been closed, front to back.
    static std::vector<std::shared_ptr<NSWindow>> windows();
    // The application's key and main windows (key status needs the application to be active).
    static std::shared_ptr<NSWindow> keyWindow();
    static std::shared_ptr<NSWindow> mainWindow();
    ~NSWindow() override;

    std::int64_t windowNumber() const { return number_; }
    std::uint64_t styleMask() const { return styleMask_; }
    void setStyleMask(std::uint64_t styleMask);
    NSWindowLevel level() const { return level_; }
    void setLevel(NSWindowLevel level);
    const std::string& title() const { return title_; }
    void setTitle(const std::string& title);

    // Geometry (screen space).
    CGRect frame() const { return frame_; }
    void setFrame(const CGRect& frame, bool display);
    void setFrameOrigin(CGPoint origin);
    void setContentSize(CGSize size);
    CGRect contentRectForFrameRect(const CGRect& frame) const;
    CGRect frameRectForContentRect(const CGRect& content) const;
    // Places the window a little above the centre of its screen, as AppKit does.
    void center();
    std::shared_ptr<NSScreen> screen() const;
    CGPoint convertPointToScreen(CGPoint windowPoint) const;
    CGPoint convertPointFromScreen(CGPoint screenPoint) const;

    // Content.
    std::shared_ptr<NSView> contentView() const { return contentView_; }
    void setContentView(const std::shared_ptr<NSView>& view);
    std::shared_ptr<NSViewController> contentViewController() const { return contentViewController_; }
    void setContentViewController(const std::shared_ptr<NSViewController>& controller);
    std::shared_ptr<NSWindowController> windowController() const { return windowController_.lock(); }
    void setWindowController(const std::shared_ptr<NSWindowController>& controller) { windowController_ = controller; }
    std::shared_ptr<NSWindowDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<NSWindowDelegate>& delegate) { delegate_ = delegate; }
    // The frame view above the content view: the root of the window's view tree.
    std::shared_ptr<NSView> frameView() const;
    // The close, miniaturize and zoom buttons of a titled window with those abilities.
    std::shared_ptr<NSButton> standardWindowButton(NSWindowButton which) const;

    // Look.
    NSColorRef backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const NSColorRef& color);
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }
    bool hasShadow() const { return hasShadow_; }
    void setHasShadow(bool shadow) { hasShadow_ = shadow; }
    CGFloat alphaValue() const { return alpha_; }
    void setAlphaValue(CGFloat alpha);
    // A window movable by its background moves with the pointer from a mouse-down that no view
    // takes (it reaches the window up the responder chain) or on a view whose
    // mouseDownCanMoveWindow says so, until the button comes up. The window server moves it at each
    // drag; the window follows on the main loop, with NSWindowDidMoveNotification.
    bool isMovableByWindowBackground() const { return movableByBackground_; }
    void setMovableByWindowBackground(bool movable) { movableByBackground_ = movable; }
    // Whether the user may drag the window (a window that is not movable ignores its background too).
    bool isMovable() const { return movable_; }
    void setMovable(bool movable) { movable_ = movable; }
    bool titlebarAppearsTransparent() const { return titlebarTransparent_; }
    void setTitlebarAppearsTransparent(bool transparent);
    NSWindowTitleVisibility titleVisibility() const { return titleVisibility_; }
    void setTitleVisibility(NSWindowTitleVisibility visibility);
    std::shared_ptr<NSAppearance> appearance() const { return appearance_; }
    void setAppearance(const std::shared_ptr<NSAppearance>& appearance);
    // The window's appearance, else the application's.
    std::shared_ptr<NSAppearance> effectiveAppearance() const;
    bool ignoresMouseEvents() const { return ignoresMouseEvents_; }
    void setIgnoresMouseEvents(bool ignores);
    bool acceptsMouseMovedEvents() const { return acceptsMouseMoved_; }
    void setAcceptsMouseMovedEvents(bool accepts) { acceptsMouseMoved_ = accepts; }

    // Ordering and status.
    bool isVisible() const { return visible_; }
    void orderFront(const ObjectRef& sender = nullptr);
    void orderFrontRegardless();
    void orderBack(const ObjectRef& sender = nullptr);
    void orderOut(const ObjectRef& sender = nullptr);
    void makeKeyAndOrderFront(const ObjectRef& sender = nullptr);
    void makeKeyWindow();
    void makeMainWindow();
    bool isKeyWindow() const;
    bool isMainWindow() const;
    virtual bool canBecomeKeyWindow() const;
    virtual bool canBecomeMainWindow() const;
    // Asks the delegate, then closes (performClose: without a close button also closes here).
    void performClose(const ObjectRef& sender = nullptr);
    void close();
    bool isClosed() const { return closed_; }
    // Kept for callers: windows here live as long as someone holds them.
    bool isReleasedWhenClosed() const { return releasedWhenClosed_; }
    void setReleasedWhenClosed(bool released) { releasedWhenClosed_ = released; }

    // Minimising into the Dock: the window leaves the screen until deminiaturized.
    void performMiniaturize(const ObjectRef& sender = nullptr);
    void miniaturize(const ObjectRef& sender = nullptr);
    void deminiaturize(const ObjectRef& sender = nullptr);
    bool isMiniaturized() const { return miniaturized_; }
    // Full screen: the style mask gains NSWindowStyleMaskFullScreen and the frame fills the screen;
    // toggling again gives the frame back.
    void toggleFullScreen(const ObjectRef& sender = nullptr);

    // Child windows: held by their parent, ordered above it whenever it is ordered in, moved with
    // it, and taken off the screen with it (only ordering above is offered here). A window has at
    // most one parent.
    enum class Ordering { below = -1, above = 1 };
    void addChildWindow(const std::shared_ptr<NSWindow>& child, Ordering ordering);
    void removeChildWindow(const std::shared_ptr<NSWindow>& child);
    const std::vector<std::shared_ptr<NSWindow>>& childWindows() const { return children_; }
    std::shared_ptr<NSWindow> parentWindow() const { return parent_.lock(); }

    // The editor the window lends its text fields, made on first use.
    std::shared_ptr<NSText> fieldEditor();
    // The first responder: the window itself until a view takes it.
    std::shared_ptr<NSResponder> firstResponder() const;
    bool makeFirstResponder(const std::shared_ptr<NSResponder>& responder);

    // Events the application hands to the window.
    virtual void sendEvent(const NSEventRef& event);
    // The end of the responder chain: a mouse-down here may start a drag by the background.
    void mouseDown(const NSEventRef& event) override;
    // The window server moved the window on a drag: the window takes its new origin, moves its
    // children with it and posts NSWindowDidMoveNotification.
    void followServerDrag();

    // The passes: layout, display and commit now, if anything asks for them.
    void displayIfNeeded();
    void display();
    // Something in the view tree needs a pass; it runs at the end of the current run-loop pass.
    void setNeedsUpdate();
    // The last committed picture of the window (what the window server shows).
    sim::BitmapRef picture() const;
    // Pointer input this application saw, at a point of window-server coordinates. When the pointer
    // moved, the tracking areas of the visible windows it crossed hear exited, then entered, and on a
    // plain move the areas it moves in hear moved. Tracking events come from pointer motion and from
    // nothing else: a redraw, a layout, a commit, an area replaced or a window ordered in under a
    // resting pointer sends none (the area takes the pointer's side silently).
    static void trackPointer(CGPoint location, NSEventType type);
    // What the last commit redrew.
    const CARenderer::Report& renderReport() const { return renderer_.report(); }
    // A view leaves this window: it can no longer be first responder or receive events.
    void viewWillLeave(const NSView& view);
    // A view of this window is hidden: it can no longer be first responder. The view that took the
    // mouse-down keeps the drags and the mouse-up, as in AppKit.
    void viewWasHidden(const NSView& view);

protected:
    NSWindow() = default;
    void initWithContentRect(const CGRect& contentRect, std::uint64_t styleMask);

private:
    friend class NSApplication;
    void placeOnServer();
    void publishFrame();
    void layoutFrameView();
    void becomeKey();
    void resignKey();
    void render();
    void post(const char* name);
    void sendMouseEvent(const NSEventRef& event);
    // Starts the window server's drag of this window when it moves by its background.
    bool beginDragByBackground(const NSEventRef& event);
    void moveChildren(CGPoint delta);
    void sendKeyEvent(const NSEventRef& event);
    std::shared_ptr<NSView> viewAt(CGPoint windowPoint) const;
    // Each tracking area of the window's tree, and whether a pointer at that window-server point
    // lies inside it.
    std::vector<std::pair<std::shared_ptr<NSTrackingArea>, bool>> trackingAreasAt(CGPoint serverPoint) const;
    // Areas not placed yet take the side of a pointer at that point, without an event.
    void placeTrackingAreas(CGPoint serverPoint);
    // A window that comes back on screen places its areas anew.
    void forgetTrackingAreas();

    std::int64_t number_ = 0;
    std::uint64_t styleMask_ = 0;
    NSWindowLevel level_ = NSNormalWindowLevel;
    std::string title_;
    CGRect frame_;
    std::shared_ptr<NSThemeFrame> frameView_;
    std::shared_ptr<NSView> contentView_;
    std::shared_ptr<NSViewController> contentViewController_;
    std::weak_ptr<NSWindowController> windowController_;
    std::weak_ptr<NSWindowDelegate> delegate_;
    std::vector<std::shared_ptr<NSButton>> buttons_;  // close, miniaturize, zoom (when titled)
    NSColorRef backgroundColor_;
    bool opaque_ = true;
    bool hasShadow_ = true;
    CGFloat alpha_ = 1;
    bool movableByBackground_ = false;
    bool movable_ = true;
    bool titlebarTransparent_ = false;
    NSWindowTitleVisibility titleVisibility_ = NSWindowTitleVisible;
    std::shared_ptr<NSAppearance> appearance_;
    bool ignoresMouseEvents_ = false;
    bool acceptsMouseMoved_ = false;
    bool visible_ = false;
    bool closed_ = false;
    bool releasedWhenClosed_ = true;
    bool miniaturized_ = false;
    CGRect frameBeforeFullScreen_;
    std::vector<std::shared_ptr<NSWindow>> children_;
    std::weak_ptr<NSWindow> parent_;
    std::weak_ptr<NSResponder> firstResponder_;
    std::weak_ptr<NSView> mouseDownView_;  // the view that took the last mouse-down
    bool needsUpdate_ = true;
    std::shared_ptr<CALayer> hookedLayer_;
    bool needsCommit_ = true;
    sim::BitmapRef picture_;
    CARenderer renderer_;
    std::shared_ptr<NSText> fieldEditor_;
    std::uint64_t responderChanges_ = 0;
};

}  // namespace mac
