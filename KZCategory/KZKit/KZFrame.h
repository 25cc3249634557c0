#pragma once

#include <memory>
#include <type_traits>

#include "AppKit/NSScreen.h"
#include "AppKit/NSView.h"
#include "AppKit/NSWindow.h"
#include "CoreGraphics/CGGeometry.h"

namespace kz {

using mac::CGFloat;
using mac::CGPoint;
using mac::CGRect;
using mac::CGSize;

// The kit's one naming table of frame parts, in the top-left vocabulary: top is the frame's y,
// bottom y + height, left x, right x + width. It serves views, windows and screens alike; each reads
// the live frame (no coordinate conversion) and writes the whole frame once: a view through setFrame:,
// a window through setFrame:display: with display, a screen not at all.
//
//   name             reads                         writing v sets
//   x, left          origin.x                      origin.x = v
//   y, top           origin.y                      origin.y = v
//   width, height    size.width, size.height       that side (origin kept)
//   size, origin     size, origin                  the part (the other kept)
//   center           (mid x, mid y)                origin = v - size / 2
//   centerX, Y       mid x, mid y                  origin of that axis = v - side / 2
//   maxX, maxY       max x, max y                  (read only)
//   right            max x                         origin.x = v - width (moves)
//   bottom           origin.y + height             origin.y = v - height (moves)
//   centerPoint      (width / 2, height / 2)       (read only)
template <class T>
struct FrameAccess;

template <class T>
    requires std::is_base_of_v<mac::NSView, T>
struct FrameAccess<T> {
    static CGRect frame(const T& t) { return t.frame(); }
    static void setFrame(T& t, const CGRect& f) { t.setFrame(f); }
};

template <class T>
    requires std::is_base_of_v<mac::NSWindow, T>
struct FrameAccess<T> {
    static CGRect frame(const T& t) { return t.frame(); }
    static void setFrame(T& t, const CGRect& f) { t.setFrame(f, true); }
};

template <>
struct FrameAccess<mac::NSScreen> {
    static CGRect frame(const mac::NSScreen& s) { return s.frame(); }
};

template <class T>
concept Framed = requires(const T& t) { FrameAccess<T>::frame(t); };
template <class T>
concept SettableFrame = Framed<T> && requires(T& t, const CGRect& f) { FrameAccess<T>::setFrame(t, f); };

template <Framed T>
CGRect frameOf(const std::shared_ptr<T>& t) { return FrameAccess<T>::frame(*t); }
template <SettableFrame T>
void writeFrame(const std::shared_ptr<T>& t, const CGRect& f) { FrameAccess<T>::setFrame(*t, f); }

// Reading.
template <Framed T> CGFloat x(const std::shared_ptr<T>& t) { return frameOf(t).origin.x; }
template <Framed T> CGFloat left(const std::shared_ptr<T>& t) { return x(t); }
template <Framed T> CGFloat y(const std::shared_ptr<T>& t) { return frameOf(t).origin.y; }
template <Framed T> CGFloat top(const std::shared_ptr<T>& t) { return y(t); }
template <Framed T> CGFloat width(const std::shared_ptr<T>& t) { return frameOf(t).size.width; }
template <Framed T> CGFloat height(const std::shared_ptr<T>& t) { return frameOf(t).size.height; }
template <Framed T> CGSize size(const std::shared_ptr<T>& t) { return frameOf(t).size; }
template <Framed T> CGPoint origin(const std::shared_ptr<T>& t) { return frameOf(t).origin; }
template <Framed T> CGPoint center(const std::shared_ptr<T>& t) { return {frameOf(t).midX(), frameOf(t).midY()}; }
template <Framed T> CGFloat centerX(const std::shared_ptr<T>& t) { return frameOf(t).midX(); }
template <Framed T> CGFloat centerY(const std::shared_ptr<T>& t) { return frameOf(t).midY(); }
template <Framed T> CGFloat maxX(const std::shared_ptr<T>& t) { return frameOf(t).maxX(); }
template <Framed T> CGFloat maxY(const std::shared_ptr<T>& t) { return frameOf(t).maxY(); }
template <Framed T> CGFloat right(const std::shared_ptr<T>& t) { return frameOf(t).maxX(); }
template <Framed T> CGFloat bottom(const std::shared_ptr<T>& t) { return frameOf(t).origin.y + frameOf(t).size.height; }
template <Framed T> CGPoint centerPoint(const std::shared_ptr<T>& t) { return {frameOf(t).size.width * 0.5, frameOf(t).size.height * 0.5}; }

// Writing: each reads the frame, changes the named part and writes the whole frame once.
template <SettableFrame T> void setX(const std::shared_ptr<T>& t, CGFloat v) { auto f = frameOf(t); f.origin.x = v; writeFrame(t, f); }
template <SettableFrame T> void setLeft(const std::shared_ptr<T>& t, CGFloat v) { setX(t, v); }
template <SettableFrame T> void setY(const std::shared_ptr<T>& t, CGFloat v) { auto f = frameOf(t); f.origin.y = v; writeFrame(t, f); }
template <SettableFrame T> void setTop(const std::shared_ptr<T>& t, CGFloat v) { setY(t, v); }
template <SettableFrame T> void setWidth(const std::shared_ptr<T>& t, CGFloat v) { auto f = frameOf(t); f.size.width = v; writeFrame(t, f); }
template <SettableFrame T> void setHeight(const std::shared_ptr<T>& t, CGFloat v) { auto f = frameOf(t); f.size.height = v; writeFrame(t, f); }
template <SettableFrame T> void setSize(const std::shared_ptr<T>& t, CGSize v) { auto f = frameOf(t); f.size = v; writeFrame(t, f); }
template <SettableFrame T> void setOrigin(const std::shared_ptr<T>& t, CGPoint v) { auto f = frameOf(t); f.origin = v; writeFrame(t, f); }
template <SettableFrame T> void setCenter(const std::shared_ptr<T>& t, CGPoint v) {
    auto f = frameOf(t);
    f.origin = {v.x - f.size.width / 2, v.y - f.size.height / 2};
    writeFrame(t, f);
}
// One axis's centre; the other axis's origin stays exactly as it was (worked back from its mid value
// it could move by a rounding error, and every such move is a frame change).
template <SettableFrame T> void setCenterX(const std::shared_ptr<T>& t, CGFloat v) {
    auto f = frameOf(t);
    f.origin.x = v - f.size.width / 2;
    writeFrame(t, f);
}
template <SettableFrame T> void setCenterY(const std::shared_ptr<T>& t, CGFloat v) {
    auto f = frameOf(t);
    f.origin.y = v - f.size.height / 2;
    writeFrame(t, f);
}
template <SettableFrame T> void setRight(const std::shared_ptr<T>& t, CGFloat v) { auto f = frameOf(t); f.origin.x = v - f.size.width; writeFrame(t, f); }
template <SettableFrame T> void setBottom(const std::shared_ptr<T>& t, CGFloat v) { auto f = frameOf(t); f.origin.y = v - f.size.height; writeFrame(t, f); }

}  // namespace kz
