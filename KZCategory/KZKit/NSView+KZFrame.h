#pragma once

#include <memory>

#include "KZKit/KZFrame.h"

namespace kz {

// The chainable frame setters of views: each changes the frame with one setFrame: and returns the
// receiver. Relative ones compare raw frame values (siblings, as a rule); the superview ones use
// the width and height of the superview's frame and leave a view without a superview unchanged,
// except leftSpaceToSuper and topSpaceToSuper.
template <class V>
concept View = std::is_base_of_v<mac::NSView, V>;

// Values.
template <View V> const std::shared_ptr<V>& x(const std::shared_ptr<V>& v, CGFloat value) { setX(v, value); return v; }
template <View V> const std::shared_ptr<V>& left(const std::shared_ptr<V>& v, CGFloat value) { setX(v, value); return v; }
template <View V> const std::shared_ptr<V>& y(const std::shared_ptr<V>& v, CGFloat value) { setY(v, value); return v; }
template <View V> const std::shared_ptr<V>& top(const std::shared_ptr<V>& v, CGFloat value) { setY(v, value); return v; }
template <View V> const std::shared_ptr<V>& width(const std::shared_ptr<V>& v, CGFloat value) { setWidth(v, value); return v; }
template <View V> const std::shared_ptr<V>& height(const std::shared_ptr<V>& v, CGFloat value) { setHeight(v, value); return v; }
template <View V> const std::shared_ptr<V>& right(const std::shared_ptr<V>& v, CGFloat value) { setRight(v, value); return v; }
template <View V> const std::shared_ptr<V>& bottom(const std::shared_ptr<V>& v, CGFloat value) { setBottom(v, value); return v; }
template <View V> const std::shared_ptr<V>& centerX(const std::shared_ptr<V>& v, CGFloat value) { setCenterX(v, value); return v; }
template <View V> const std::shared_ptr<V>& centerY(const std::shared_ptr<V>& v, CGFloat value) { setCenterY(v, value); return v; }
template <View V> const std::shared_ptr<V>& originIs(const std::shared_ptr<V>& v, CGFloat x, CGFloat y) { setOrigin(v, {x, y}); return v; }
template <View V> const std::shared_ptr<V>& originIs(const std::shared_ptr<V>& v, CGPoint p) { setOrigin(v, p); return v; }
template <View V> const std::shared_ptr<V>& sizeIs(const std::shared_ptr<V>& v, CGFloat w, CGFloat h) { setSize(v, {w, h}); return v; }
template <View V> const std::shared_ptr<V>& sizeIs(const std::shared_ptr<V>& v, CGSize s) { setSize(v, s); return v; }
template <View V> const std::shared_ptr<V>& centerIs(const std::shared_ptr<V>& v, CGFloat x, CGFloat y) { setCenter(v, {x, y}); return v; }
template <View V> const std::shared_ptr<V>& centerIs(const std::shared_ptr<V>& v, CGPoint p) { setCenter(v, p); return v; }
template <View V> const std::shared_ptr<V>& frameIs(const std::shared_ptr<V>& v, CGFloat x, CGFloat y, CGFloat w, CGFloat h) {
    writeFrame(v, CGRect::make(x, y, w, h));
    return v;
}
template <View V> const std::shared_ptr<V>& offsetX(const std::shared_ptr<V>& v, CGFloat d) { setX(v, x(v) + d); return v; }
template <View V> const std::shared_ptr<V>& offsetY(const std::shared_ptr<V>& v, CGFloat d) { setY(v, y(v) + d); return v; }
template <View V> const std::shared_ptr<V>& offset(const std::shared_ptr<V>& v, CGFloat dx, CGFloat dy) { setOrigin(v, {x(v) + dx, y(v) + dy}); return v; }
template <View V> const std::shared_ptr<V>& offset(const std::shared_ptr<V>& v, CGPoint d) { return offset(v, d.x, d.y); }

// Relative to another view o.
template <View V, View O> const std::shared_ptr<V>& x(const std::shared_ptr<V>& v, const std::shared_ptr<O>& o) { setX(v, x(o)); return v; }
template <View V, View O> const std::shared_ptr<V>& left(const std::shared_ptr<V>& v, const std::shared_ptr<O>& o) { setX(v, x(o)); return v; }
template <View V, View O> const std::shared_ptr<V>& y(const std::shared_ptr<V>& v, const std::shared_ptr<O>& o) { setY(v, y(o)); return v; }
template <View V, View O> const std::shared_ptr<V>& top(const std::shared_ptr<V>& v, const std::shared_ptr<O>& o) { setY(v, y(o)); return v; }
template <View V, View O> const std::shared_ptr<V>& origin(const std::shared_ptr<V>& v, const std::shared_ptr<O>& o) { setOrigin(v, origin(o)); return v; }
template <View V, View O> const std::shared_ptr<V>& right(const std::shared_ptr<V>& v, const std::shared_ptr<O>& o) { setX(v, maxX(o) - width(v)); return v; }
template <View V, View O> const std::shared_ptr<V>& bottom(const std::shared_ptr<V>& v, const std::shared_ptr<O>& o) {
    setY(v, y(o) + height(o) - height(v));
    return v;
}
template <View V, View O> const std::shared_ptr<V>& width(const std::shared_ptr<V>& v, const std::shared_ptr<O>& o) { setWidth(v, width(o)); return v; }
template <View V, View O> const std::shared_ptr<V>& height(const std::shared_ptr<V>& v, const std::shared_ptr<O>& o) { setHeight(v, height(o)); return v; }
template <View V, View O> const std::shared_ptr<V>& size(const std::shared_ptr<V>& v, const std::shared_ptr<O>& o) { setSize(v, size(o)); return v; }
template <View V, View O> const std::shared_ptr<V>& centerX(const std::shared_ptr<V>& v, const std::shared_ptr<O>& o) { setCenterX(v, centerX(o)); return v; }
template <View V, View O> const std::shared_ptr<V>& centerY(const std::shared_ptr<V>& v, const std::shared_ptr<O>& o) { setCenterY(v, centerY(o)); return v; }
template <View V, View O> const std::shared_ptr<V>& center(const std::shared_ptr<V>& v, const std::shared_ptr<O>& o) { setCenter(v, center(o)); return v; }
template <View V, View O> const std::shared_ptr<V>& x(const std::shared_ptr<V>& v, const std::shared_ptr<O>& o, CGFloat d) { setX(v, x(o) + d); return v; }
template <View V, View O> const std::shared_ptr<V>& left(const std::shared_ptr<V>& v, const std::shared_ptr<O>& o, CGFloat d) { setX(v, x(o) + d); return v; }
template <View V, View O> const std::shared_ptr<V>& y(const std::shared_ptr<V>& v, const std::shared_ptr<O>& o, CGFloat d) { setY(v, y(o) + d); return v; }
template <View V, View O> const std::shared_ptr<V>& top(const std::shared_ptr<V>& v, const std::shared_ptr<O>& o, CGFloat d) { setY(v, y(o) + d); return v; }
template <View V, View O> const std::shared_ptr<V>& right(const std::shared_ptr<V>& v, const std::shared_ptr<O>& o, CGFloat d) {
    setX(v, maxX(o) + d - width(v));
    return v;
}
template <View V, View O> const std::shared_ptr<V>& bottom(const std::shared_ptr<V>& v, const std::shared_ptr<O>& o, CGFloat d) {
    setY(v, y(o) + height(o) + d - height(v));
    return v;
}
template <View V, View O> const std::shared_ptr<V>& centerX(const std::shared_ptr<V>& v, const std::shared_ptr<O>& o, CGFloat d) {
    setCenterX(v, centerX(o) + d);
    return v;
}
template <View V, View O> const std::shared_ptr<V>& centerY(const std::shared_ptr<V>& v, const std::shared_ptr<O>& o, CGFloat d) {
    setCenterY(v, centerY(o) + d);
    return v;
}

// Next to another view o with a spacing d (top-left terms).
template <View V, View O> const std::shared_ptr<V>& topSpaceTo(const std::shared_ptr<V>& v, const std::shared_ptr<O>& o, CGFloat d) {
    setY(v, y(o) + height(o) + d);  // below o
    return v;
}
template <View V, View O> const std::shared_ptr<V>& bottomSpaceTo(const std::shared_ptr<V>& v, const std::shared_ptr<O>& o, CGFloat d) {
    setY(v, y(o) - d - height(v));  // above o
    return v;
}
template <View V, View O> const std::shared_ptr<V>& leftSpaceTo(const std::shared_ptr<V>& v, const std::shared_ptr<O>& o, CGFloat d) {
    setX(v, maxX(o) + d);  // right of o
    return v;
}
template <View V, View O> const std::shared_ptr<V>& rightSpaceTo(const std::shared_ptr<V>& v, const std::shared_ptr<O>& o, CGFloat d) {
    setX(v, x(o) - d - width(v));  // left of o
    return v;
}

// Relative to the superview s (its frame's width and height).
template <View V> const std::shared_ptr<V>& rightEqualToSuper(const std::shared_ptr<V>& v) {
    if (auto s = v->superview()) setX(v, width(s) - width(v));
    return v;
}
template <View V> const std::shared_ptr<V>& bottomEqualToSuper(const std::shared_ptr<V>& v) {
    if (auto s = v->superview()) setY(v, height(s) - height(v));
    return v;
}
template <View V> const std::shared_ptr<V>& centerEqualToSuper(const std::shared_ptr<V>& v) {
    if (auto s = v->superview()) setOrigin(v, {width(s) * 0.5 - width(v) * 0.5, height(s) * 0.5 - height(v) * 0.5});
    return v;
}
template <View V> const std::shared_ptr<V>& centerXEqualToSuper(const std::shared_ptr<V>& v) {
    if (auto s = v->superview()) setCenterX(v, width(s) * 0.5);
    return v;
}
template <View V> const std::shared_ptr<V>& centerYEqualToSuper(const std::shared_ptr<V>& v) {
    if (auto s = v->superview()) setCenterY(v, height(s) * 0.5);
    return v;
}
template <View V> const std::shared_ptr<V>& rightSpaceToSuper(const std::shared_ptr<V>& v, CGFloat d) {
    if (auto s = v->superview()) setX(v, width(s) - d - width(v));
    return v;
}
template <View V> const std::shared_ptr<V>& bottomSpaceToSuper(const std::shared_ptr<V>& v, CGFloat d) {
    if (auto s = v->superview()) setY(v, height(s) - d - height(v));
    return v;
}
// These two need no superview: they are left(is:) and top(is:).
template <View V> const std::shared_ptr<V>& leftSpaceToSuper(const std::shared_ptr<V>& v, CGFloat d) { return left(v, d); }
template <View V> const std::shared_ptr<V>& topSpaceToSuper(const std::shared_ptr<V>& v, CGFloat d) { return top(v, d); }
// Insets in the order top, left, bottom, right; larger insets give negative sizes, passed on as they are.
template <View V> const std::shared_ptr<V>& edgeToSuper(const std::shared_ptr<V>& v, CGFloat t, CGFloat l, CGFloat b, CGFloat r) {
    if (auto s = v->superview()) writeFrame(v, CGRect::make(l, t, width(s) - l - r, height(s) - t - b));
    return v;
}

}  // namespace kz
