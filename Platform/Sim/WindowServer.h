#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Sim/Bitmap.h"
#include "Sim/Geometry.h"
#include "Sim/WindowPicture.h"

namespace mac::sim {

// The title-bar buttons of a window; a window without one reports no such button.
struct WindowButtons {
    bool close = true, minimize = true, fullScreen = true;
};

// One window as the window server knows it: every window of every process, the tool's own ones
// included. Accessibility and the window list answer from these.
struct Window {
    std::uint32_t number = 0;  // window-server number, unique on the machine
    std::int32_t ownerPid = 0;
    std::string title;
    CGRect frame;  // window-server coordinates: origin at the top left of the primary screen, y down
    std::int64_t level = 0;  // higher levels lie in front of lower ones
    bool onScreen = true;
    std::uint64_t space = 1;  // the Space it is on
    bool minimized = false;
    bool fullScreen = false;
    bool ignoresMouseEvents = false;
    double alpha = 1;
    PictureSource source;
    WindowButtons buttons;
    bool asksToSaveOnClose = false;  // a close asks to save first, and the window stays
    CGRect windowedFrame;            // while full screen: the frame it goes back to
};

// Whether the window shows on the screens (on screen, not minimised, on the active Space): what the
// compositor draws and the window list calls on screen.
inline bool IsShowing(const Window& window, std::uint64_t activeSpace) {
    return window.onScreen && !window.minimized && window.space == activeSpace;
}

// A window as the window server hands it out: a shared, unchangeable record. A change makes a new
// record, so one handed out stays as it was when it was read, and handing it out copies nothing.
using WindowRef = std::shared_ptr<const Window>;

// The machine's window server: the windows in one front-to-back order (by level, then by order
// within a level), their pictures and the pointer. A window is found by its number, and the windows
// of a process by their owner, without walking the others: each query costs what it returns. A
// window's picture is what its process handed in (immutable shared pixels, handed out without
// copying), else its source's description, drawn only when a picture is captured or composited, at
// the size asked for; nothing drawn from a source is kept. Safe from any thread.
class WindowServer {
public:
    void reset();
    // Called after every change of the windows, their order or the active Space (not of pictures or
    // the pointer), on the changing thread and outside the lock. Wiring: a reset keeps it.
    void setChangeHandler(std::function<void()> handler);

    // Adds in front of the windows of its level; assigns a number when the given one is 0.
    std::uint32_t addWindow(Window window);
    bool removeWindow(std::uint32_t number);
    void removeWindowsOf(std::int32_t ownerPid);
    // Front to back, on screen or not.
    std::vector<WindowRef> windows() const;
    std::vector<WindowRef> windows(std::int32_t ownerPid) const;
    // Empty when there is no such window.
    WindowRef window(std::uint32_t number) const;
    // Changes one window; false when there is no such window. A change of level keeps the window's
    // order within its new level at the front.
    bool update(std::uint32_t number, const std::function<void(Window&)>& change);

    // Order within a level.
    bool orderFront(std::uint32_t number);
    bool orderBack(std::uint32_t number);
    // Every window of the process in front of the other windows of its level, keeping their order.
    void orderFrontOwner(std::int32_t ownerPid);
    // Just in front of (above) or behind another window, taking its level.
    bool orderRelative(std::uint32_t number, bool above, std::uint32_t relativeTo);

    // The picture at `scale` pixels per point of the frame: the pixels the process handed in (as they
    // were drawn), else the window's source described at the frame's size times the scale. Empty when
    // there is no such window or nothing can be shown.
    PictureRef image(std::uint32_t number, double scale = 1) const;
    // The picture's pixels at one pixel per point: those handed in, else drawn now from the source
    // at the frame's size (a file at its own size) and not kept.
    BitmapRef picture(std::uint32_t number) const;
    // The process that draws the window hands in what it drew (an empty ref returns to the source).
    bool setPicture(std::uint32_t number, BitmapRef picture);

    // The pointer, in window-server coordinates, and the window it is over: the frontmost window on
    // screen and not minimised whose frame holds the point, unless it ignores mouse events.
    CGPoint pointerLocation() const;
    void setPointerLocation(CGPoint point);
    std::optional<std::uint32_t> windowAt(CGPoint point) const;

    std::uint64_t activeSpace() const;
    void setActiveSpace(std::uint64_t space);

    // Dragging a window by its background, as its process starts it on a mouse-down: until the
    // button comes up, the window keeps the point where the button went down (`grab`) under the
    // pointer. The machine moves it at every drag (dragWindowTo) and ends it at the mouse-up. False
    // when there is no such window.
    bool beginWindowDrag(std::uint32_t number, CGPoint grab);
    // Moves the dragged window so that its grab point lies at `pointer`; false when no window is
    // dragged or it did not move. The drag handler hears of each move.
    bool dragWindowTo(CGPoint pointer);
    void endWindowDrag();
    std::optional<std::uint32_t> draggedWindow() const;
    // Hears that a drag moved a window (its process follows it), on the moving thread, after the
    // change handler and outside the lock. Wiring: a reset keeps it.
    void setDragHandler(std::function<void(std::uint32_t number)> handler);

private:
    struct Entry {
        WindowRef window;
        // Where the window lies: keys grow from front to back, so the windows of one owner are put
        // in order without walking the others.
        std::uint64_t key = 0;
        PictureRef rendered;  // handed in by the owner
    };
    using Order = std::list<Entry>;  // front to back; the windows of a level lie together
    using Place = Order::iterator;
    // Runs `change` under the lock; when it reports a change, tells the change handler.
    bool mutate(const std::function<bool()>& change);
    // The window's place; the end of the order when there is no such window.
    Place find(std::uint32_t number) const;
    // The owner's windows, front to back.
    std::vector<Place> owned(std::int32_t ownerPid) const;
    // Where a window goes to lie in front of its level, and behind it.
    Place frontOf(std::int64_t level) const;
    Place endOf(std::int64_t level) const;
    // Takes a window out of its level's bookkeeping (it stays in the order until it is linked again
    // or erased), and puts it back just in front of `before`.
    void unlink(Place place);
    void link(Place place, Place before);
    void giveKey(Place place);
    void renumber();
    void forget(Place place);

    mutable std::mutex mutex_;
    mutable Order order_;
    std::unordered_map<std::uint32_t, Place> byNumber_;
    std::unordered_map<std::int32_t, std::vector<Place>> byOwner_;
    // The frontmost window of each level, the highest level first.
    std::map<std::int64_t, Place, std::greater<>> levelFronts_;
    std::uint32_t nextNumber_ = 100;
    CGPoint pointer_;
    std::uint64_t activeSpace_ = 1;
    std::function<void()> changeHandler_;
    struct Drag {
        std::uint32_t number;
        CGPoint grabInWindow;  // the grab point less the window's origin
    };
    std::optional<Drag> drag_;
    std::function<void(std::uint32_t)> dragHandler_;
};

}  // namespace mac::sim
