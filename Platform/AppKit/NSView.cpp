/*
 * Implements the view tree: each view keeps a frame in its superview's coordinates, a bounds
 * origin, an ordered list of subviews and one CALayer that mirrors its geometry and sits among its
 * siblings' layers in the same order. Several methods (setFrameSize, layout, viewWillDraw,
 * viewDidChangeEffectiveAppearance, hitTest) go through the object's class method table, whose
 * NSView entries lead to the base methods. Setters record needsLayout or needsDisplay and ask the
 * window for an update; layoutSubtreeIfNeeded and displayIfNeeded then walk the subtree top-down,
 * and drawing reaches drawRect through the layer's delegate callback drawLayer.
 */
#include "AppKit/NSView.h"

#include <algorithm>
#include <cmath>
#include <typeindex>
#include <unordered_map>

#include "AppKit/NSApplication.h"
#include "AppKit/NSGestureRecognizer.h"
#include "AppKit/NSGraphicsContext.h"
#include "AppKit/NSImageRep.h"
#include "AppKit/NSTrackingArea.h"
#include "AppKit/NSViewController.h"
#include "AppKit/NSWindow.h"
#include "Foundation/NSNotificationCenter.h"

namespace mac {

// Each entry unwraps its Value argument, calls the matching base method and wraps the result, so a
// wrapper such as setFrameSize reaches baseSetFrameSize when this table supplies the
// implementation.
MAC_OBJECT_IMPL(NSView, NSResponder, [](ObjCClass& c) {
    c.addMethod("setFrameSize:", [](NSObject& self, const Value& size) {
        static_cast<NSView&>(self).baseSetFrameSize(NSSizeFromValue(size));
        return Value();
    });
    c.addMethod("layout", [](NSObject& self, const Value&) {
        static_cast<NSView&>(self).baseLayout();
        return Value();
    });
    c.addMethod("viewWillDraw", [](NSObject& self, const Value&) {
        static_cast<NSView&>(self).baseViewWillDraw();
        return Value();
    });
    c.addMethod("viewDidChangeEffectiveAppearance", [](NSObject& self, const Value&) {
        static_cast<NSView&>(self).baseViewDidChangeEffectiveAppearance();
        return Value();
    });
    c.addMethod("hitTest:", [](NSObject& self, const Value& point) {
        return Value(std::static_pointer_cast<NSObject>(static_cast<NSView&>(self).baseHitTest(NSPointFromValue(point))));
    });
})

namespace {
// Whether a class's drawRect is NSView's own, which draws nothing: learnt from the first draw of
// each class, so later views of a class that draws nothing keep no backing store at all.
std::unordered_map<std::type_index, bool>& classDrawsNothing() {
    // Keyed by the dynamic type, so all views of one class share one verdict; drawLayer overwrites
    // it on each draw and adoptLayer reads it when a view takes a layer.
    static std::unordered_map<std::type_index, bool> known;
    return known;
}
// Set by NSView::drawRect; drawLayer clears it before calling drawRect and reads it after. It is
// thread_local, so draws on different threads keep separate flags.
thread_local bool baseDrawRectRan = false;

CGFloat clampedLength(CGFloat v) { return v > 0 ? v : 0; }

// Spreads a change of the superview's extent over the flexible parts of one axis.
void resizeAxis(CGFloat& origin, CGFloat& length, CGFloat delta, bool minFlexible, bool lengthFlexible, bool maxFlexible) {
    // Worked example: a delta of 30 with the min margin and length flexible gives two parts of 15,
    // so origin and length each grow by 15; a flexible max margin takes a share but moves nothing,
    // leaving that share as a larger trailing gap.
    int parts = int(minFlexible) + int(lengthFlexible) + int(maxFlexible);
    if (parts == 0 || delta == 0) return;
    CGFloat share = delta / parts;
    if (minFlexible) origin += share;
    if (lengthFlexible) length += share;
}
}  // namespace

NSView::~NSView() = default;

void NSView::initWithFrame(const CGRect& frame) {
    // A non-finite frame leaves the default frame in place; the backing layer is made here, so it
    // exists before any subview is inserted.
    if (CGRectIsFinite(frame)) frame_ = frame;
    adoptLayer(makeBackingLayer());
}

// --- geometry ---

void NSView::setFrame(const CGRect& frame) {
    if (!CGRectIsFinite(frame)) return;
    // Origin and size go to their own setters, so only the parts that changed post notifications,
    // and size work such as autoresizing runs only on a size change.
    if (!(frame.origin == frame_.origin)) setFrameOrigin(frame.origin);
    if (!(frame.size == frame_.size)) setFrameSize(frame.size);
}

void NSView::setFrameOrigin(CGPoint origin) {
    if (!CGPointIsFinite(origin) || origin == frame_.origin) return;
    frame_.origin = origin;
    // Tracking areas are rebuilt lazily, on the next displayIfNeeded while the view is in a
    // window.
    trackingDirty_ = true;
    syncLayerGeometry();
    postNotification(NSViewFrameDidChangeNotification);
}

void NSView::setFrameSize(CGSize size) {
    // Dispatched through the class method table; with no implementation found, the call does
    // nothing.
    if (auto imp = objcClass().implementation("setFrameSize:")) (*imp)(*this, NSValueWithSize(size));
}

void NSView::baseSetFrameSize(CGSize size) {
    if (!CGSizeIsFinite(size) || size == frame_.size) return;
    // The old size is kept for autoresizing: subviews compute their change as the new frame_ size
    // minus this old one, so frame_ must already hold the new size when resizeSubviewsWithOldSize
    // runs.
    CGSize old = frame_.size;
    frame_.size = size;
    trackingDirty_ = true;
    syncLayerGeometry();
    if (autoresizesSubviews_) resizeSubviewsWithOldSize(old);
    setNeedsLayout(true);
    setNeedsDisplay(true);
    postNotification(NSViewFrameDidChangeNotification);
}

// Only the origin is taken; the size passed is ignored.
void NSView::setBounds(const CGRect& bounds) { setBoundsOrigin(bounds.origin); }

void NSView::setBoundsOrigin(CGPoint origin) {
    if (!CGPointIsFinite(origin) || origin == boundsOrigin_) return;
    boundsOrigin_ = origin;
    syncLayerGeometry();
    // A view known to draw nothing has no content to redraw when its bounds move, so it is not
    // marked.
    if (!drawsNothing_) setNeedsDisplay(true);
    boundsOriginDidChange();
    postNotification(NSViewBoundsDidChangeNotification);
}

CGRect NSView::visibleRect() const {
    CGRect visible = bounds();
    if (!(visible.size.width > 0) || !(visible.size.height > 0)) return CGRectZero;
    // Clips step by step: the rect goes up into each ancestor, is cut to that ancestor's bounds
    // and comes back into this view's coordinates; a 100-wide view half scrolled out of a 50-wide
    // parent keeps 50 of width.
    for (auto up = superview(); up; up = up->superview()) {
        CGRect there = convertRectToView(visible, up.get()).intersection(up->bounds());
        if (there.isEmpty()) return CGRectZero;
        visible = convertRectFromView(there, up.get());
    }
    return visible;
}

// --- the tree ---

void NSView::addSubview(const std::shared_ptr<NSView>& view) { insertSubview(view, subviews_.size()); }

void NSView::addSubview(const std::shared_ptr<NSView>& view, NSWindowOrderingMode place, const std::shared_ptr<NSView>& relativeTo) {
    if (!view) return;
    // Without a usable relativeTo, NSWindowBelow puts the view at the back (index 0) and anything
    // else at the front (the end); with relativeTo among the subviews, the view goes just behind
    // or just in front of it.
    std::size_t index = place == NSWindowBelow ? 0 : subviews_.size();
    auto it = std::find(subviews_.begin(), subviews_.end(), relativeTo);
    if (relativeTo && it != subviews_.end()) index = static_cast<std::size_t>(it - subviews_.begin()) + (place == NSWindowAbove ? 1 : 0);
    insertSubview(view, index);
}

void NSView::insertSubview(const std::shared_ptr<NSView>& view, std::size_t index) {
    // Refuses inserting a view into itself or into its own descendant, which would make a cycle.
    if (!view || view.get() == this || isDescendantOf(view.get())) return;
    auto me = self<NSView>();
    if (view->superview() == me) {
        // Moving within the same superview: take it out first, keeping the index meaningful.
        auto at = std::find(subviews_.begin(), subviews_.end(), view);
        // Worked example: moving the subview at index 1 to index 3; removing it first shifts the
        // later views down, so it must go to index 2 to land before the view that was at 3.
        if (static_cast<std::size_t>(at - subviews_.begin()) < index) --index;
    }
    view->removeFromSuperview();
    view->viewWillMoveToSuperview(me);
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
    view->superview_ = me;
    // Links the responder chain to the new superview, through the view's controller when it has
    // one.
    view->linkResponders(me);
    // The layer goes where the view goes among its siblings' layers.
    if (index + 1 < subviews_.size()) {
        // Inserting below the next sibling's layer keeps layer order equal to subview order; the
        // last subview's layer goes on top.
        layer_->insertSublayerBelow(view->layer_, subviews_[index + 1]->layer_);
    } else {
        layer_->addSublayer(view->layer_);
    }
    view->syncLayerGeometry();
    // The whole subtree takes this view's window, which may be none.
    view->setWindowOfSubtree(window());
    didAddSubview(view);
    view->viewDidMoveToSuperview();
    // Appearance is reported after the move, so change handlers see the new ancestors.
    view->updateEffectiveAppearance();
    scheduleWindowUpdate();
}

void NSView::removeFromSuperview() {
    auto parent = superview();
    if (!parent) return;
    auto me = self<NSView>();
    // The callbacks bracket the removal: willMove runs while still attached, didMove after the
    // superview, responder link, layer and window are all cleared.
    viewWillMoveToSuperview(nullptr);
    parent->willRemoveSubview(me);
    std::erase(parent->subviews_, me);
    superview_.reset();
    linkResponders(nullptr);
    layer_->removeFromSuperlayer();
    setWindowOfSubtree(nullptr);
    viewDidMoveToSuperview();
    // The parent's window is asked to update, since this view no longer has one.
    parent->scheduleWindowUpdate();
}

void NSView::replaceSubview(const std::shared_ptr<NSView>& old, const std::shared_ptr<NSView>& replacement) {
    auto it = std::find(subviews_.begin(), subviews_.end(), old);
    if (it == subviews_.end() || !replacement || old == replacement) return;
    // The index is read before removal so the replacement takes the old view's place in the order.
    std::size_t index = static_cast<std::size_t>(it - subviews_.begin());
    old->removeFromSuperview();
    insertSubview(replacement, index);
}

bool NSView::isDescendantOf(const NSView* view) const {
    if (!view) return false;
    // The walk starts at this view, so a view counts as a descendant of itself.
    for (const NSView* v = this; v; v = v->superview_.lock().get())
        if (v == view) return true;
    return false;
}

std::shared_ptr<NSView> NSView::viewWithTag(std::int64_t tag) {
    // Depth-first, this view first, then each subview's subtree in order; the first match wins.
    if (this->tag() == tag) return self<NSView>();
    for (const auto& sub : subviews_)
        if (auto found = sub->viewWithTag(tag)) return found;
    return nullptr;
}

void NSView::setWindowOfSubtree(const std::shared_ptr<NSWindow>& window) {
    auto old = window_.lock();
    // Only views whose window actually changes get the leave and move callbacks and a fresh layout
    // and display; the walk still continues into the subviews.
    if (old != window) {
        if (old) old->viewWillLeave(*this);
        viewWillMoveToWindow(window);
        window_ = window;
        trackingDirty_ = true;
        viewDidMoveToWindow();
        if (window) {
            setNeedsLayout(true);
            setNeedsDisplay(true);
        }
    }
    // Iterates over a copy because the callbacks may add or remove subviews.
    for (const auto& sub : std::vector<std::shared_ptr<NSView>>(subviews_)) sub->setWindowOfSubtree(window);
}

void NSView::setViewController(const std::shared_ptr<NSViewController>& controller) {
    viewController_ = controller;
    linkResponders(superview());
}

void NSView::linkResponders(const std::shared_ptr<NSView>& parent) {
    // view -> its controller -> the superview, as AppKit links them.
    if (auto controller = viewController()) {
        // With a controller the chain runs view, controller, superview; without one the view
        // points straight at the superview, or at nothing once detached.
        setNextResponder(controller);
        controller->setNextResponder(parent);
    } else if (parent || superview_.expired()) {
        setNextResponder(parent);
    }
}

// --- visibility ---

void NSView::setHidden(bool hidden) {
    if (hidden == hidden_) return;
    hidden_ = hidden;
    layer_->setHidden(hidden);
    // Only hiding is reported to the window; showing just schedules an update.
    if (hidden)
        if (auto w = window()) w->viewWasHidden(*this);
    scheduleWindowUpdate();
}

bool NSView::isHiddenOrHasHiddenAncestor() const {
    for (const NSView* v = this; v; v = v->superview_.lock().get())
        if (v->hidden_) return true;
    return false;
}

void NSView::setAlphaValue(CGFloat alpha) {
    // A non-finite alpha is ignored; others are clamped, so 1.5 becomes 1 and -0.2 becomes 0.
    if (!std::isfinite(alpha)) return;
    alpha_ = std::clamp(alpha, 0.0, 1.0);
    layer_->setOpacity(static_cast<float>(alpha_));
}

// --- hit testing and conversion ---

std::shared_ptr<NSView> NSView::hitTest(CGPoint point) {
    auto imp = objcClass().implementation("hitTest:");
    return imp ? (*imp)(*this, NSValueWithPoint(point)).objectAs<NSView>() : nullptr;
}

std::shared_ptr<NSView> NSView::baseHitTest(CGPoint point) {
    // A hidden view hides its subviews from hit testing as well.
    if (hidden_) return nullptr;
    auto parent = superview();
    // The point is in the superview's coordinates, so the frame test uses the superview's
    // flippedness.
    if (!NSMouseInRect(point, frame_, parent && parent->isFlipped())) return nullptr;
    CGPoint local = fromSuperview(point);
    // Subviews are tried from last to first, front to back, so the topmost hit wins; with none
    // hit, the view itself is hit.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it)
        if (auto hit = (*it)->hitTest(local)) return hit;
    return self<NSView>();
}

CGPoint NSView::toSuperview(CGPoint p) const {
    auto parent = superview();
    // y is mirrored across the frame's height only when this view and its superview differ in
    // flippedness. Worked example: an unflipped view in a flipped superview, frame origin (10,
    // 20), height 100, bounds origin zero: local (5, 30) becomes (15, 90).
    bool differs = isFlipped() != (parent && parent->isFlipped());
    CGFloat x = frame_.origin.x + p.x - boundsOrigin_.x;
    CGFloat y = differs ? frame_.origin.y + frame_.size.height - (p.y - boundsOrigin_.y) : frame_.origin.y + p.y - boundsOrigin_.y;
    return {x, y};
}

CGPoint NSView::fromSuperview(CGPoint p) const {
    auto parent = superview();
    // The exact inverse of toSuperview: (15, 90) from the example there comes back to (5, 30).
    bool differs = isFlipped() != (parent && parent->isFlipped());
    CGFloat x = p.x - frame_.origin.x + boundsOrigin_.x;
    CGFloat y = differs ? boundsOrigin_.y + frame_.size.height - (p.y - frame_.origin.y) : p.y - frame_.origin.y + boundsOrigin_.y;
    return {x, y};
}

CGPoint NSView::convertPointToView(CGPoint point, const NSView* view) const {
    if (view == this) return point;
    CGPoint p = point;
    // Goes up to the root's outer space, then down into the target; a null view means that outer
    // space.
    for (const NSView* v = this; v; v = v->superview_.lock().get()) p = v->toSuperview(p);
    return view ? view->convertPointFromView(p, nullptr) : p;
}

CGPoint NSView::convertPointFromView(CGPoint point, const NSView* view) const {
    if (view == this) return point;
    CGPoint p = view ? view->convertPointToView(point, nullptr) : point;
    std::vector<const NSView*> chain;
    // The ancestor chain is collected so the steps down can run from the root to this view.
    for (const NSView* v = this; v; v = v->superview_.lock().get()) chain.push_back(v);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) p = (*it)->fromSuperview(p);
    return p;
}

CGRect NSView::convertRectToView(const CGRect& rect, const NSView* view) const {
    // Two opposite corners are converted and the result standardized, because a flip reverses
    // their vertical order: y from 10 to 30 in a flipped view may come out as 70 to 50, then
    // stands as origin 50, height 20.
    CGPoint a = convertPointToView(rect.origin, view), b = convertPointToView({rect.origin.x + rect.size.width, rect.origin.y + rect.size.height}, view);
    return CGRectStandardize(CGRect::make(a.x, a.y, b.x - a.x, b.y - a.y));
}

CGRect NSView::convertRectFromView(const CGRect& rect, const NSView* view) const {
    CGPoint a = convertPointFromView(rect.origin, view), b = convertPointFromView({rect.origin.x + rect.size.width, rect.origin.y + rect.size.height}, view);
    return CGRectStandardize(CGRect::make(a.x, a.y, b.x - a.x, b.y - a.y));
}

// --- layout ---

void NSView::setNeedsLayout(bool needs) {
    needsLayout_ = needs;
    // Only setting the flag asks the window for an update; clearing it does not.
    if (needs) scheduleWindowUpdate();
}

void NSView::layoutSubtreeIfNeeded() {
    // Keeps this view alive while layout and controller callbacks run, since they may remove it.
    auto hold = self<NSView>();
    if (needsLayout_) {
        // Cleared before layout, so a layout that marks the view again is handled on a later pass
        // rather than lost.
        needsLayout_ = false;
        auto controller = viewController();
        if (controller) controller->viewWillLayout();
        layout();
        if (controller) controller->viewDidLayout();
    }
    for (const auto& sub : std::vector<std::shared_ptr<NSView>>(subviews_)) sub->layoutSubtreeIfNeeded();
}

void NSView::layout() {
    if (auto imp = objcClass().implementation("layout")) (*imp)(*this, Value());
}

void NSView::resizeSubviewsWithOldSize(CGSize oldSize) {
    // Over a copy, since resizing may change the subviews.
    for (const auto& sub : std::vector<std::shared_ptr<NSView>>(subviews_)) sub->resizeWithOldSuperviewSize(oldSize);
}

void NSView::resizeWithOldSuperviewSize(CGSize oldSize) {
    auto parent = superview();
    // NSViewNotSizable or no superview leaves the frame alone.
    if (!parent || autoresizingMask_ == NSViewNotSizable) return;
    CGRect f = frame_;
    unsigned m = autoresizingMask_;
    resizeAxis(f.origin.x, f.size.width, parent->frame_.size.width - oldSize.width, m & NSViewMinXMargin, m & NSViewWidthSizable, m & NSViewMaxXMargin);
    resizeAxis(f.origin.y, f.size.height, parent->frame_.size.height - oldSize.height, m & NSViewMinYMargin, m & NSViewHeightSizable,
               m & NSViewMaxYMargin);
    setFrame(f);
}

// --- display ---

void NSView::setNeedsDisplay(bool needs) {
    needsDisplay_ = needs;
    if (needs) scheduleWindowUpdate();
}

// The rect is ignored; the whole view is redisplayed.
void NSView::setNeedsDisplayInRect(const CGRect&) { setNeedsDisplay(true); }

void NSView::viewWillDraw() {
    if (auto imp = objcClass().implementation("viewWillDraw")) (*imp)(*this, Value());
}

void NSView::drawRect(const CGRect&) {
    // Reaching NSView's own drawing marks this view, and through drawLayer its class, as drawing
    // nothing.
    baseDrawRectRan = true;
    drawsNothing_ = true;
}

void NSView::displayIfNeeded() {
    auto hold = self<NSView>();
    // A hidden view skips its tracking, its drawing and its whole subtree.
    if (hidden_) return;
    // Tracking areas are only updated while the view has a window; otherwise the dirty flag waits.
    if (trackingDirty_ && window()) {
        trackingDirty_ = false;
        updateTrackingAreas();
    }
    if (needsDisplay_) viewWillDraw();
    // A view draws before its subviews, as AppKit does: what its drawing or updateLayer changes in
    // them shows in the same pass.
    displaySubtree();
    // Over a copy of the subviews, since drawing may change them.
    for (const auto& sub : std::vector<std::shared_ptr<NSView>>(subviews_)) sub->displayIfNeeded();
}

void NSView::displaySubtree() {
    if (hidden_) return;
    if (needsDisplay_) {
        needsDisplay_ = false;
        // Layer-updating views set their layer under their appearance; other views redraw through
        // the layer, whose delegate callback drawLayer calls drawRect; views whose class draws
        // nothing get neither.
        if (wantsUpdateLayer()) {
            effectiveAppearance()->performAsCurrentDrawingAppearance([&] { updateLayer(); });
        } else if (!drawsNothing_) {
            layer_->setNeedsDisplay();
            layer_->displayIfNeeded();
        }
    }
}

void NSView::display() {
    setNeedsDisplay(true);
    displayIfNeeded();
}

void NSView::drawLayer(CALayer& layer, const CGContextRef& ctx) {
    // Wraps the layer's context so drawRect finds it as the current graphics context, flipped as
    // the layer's contents are.
    auto context = NSGraphicsContext::graphicsContextWithCGContext(ctx, layer.contentsAreFlipped());
    NSGraphicsContext::Scope scope(context);
    baseDrawRectRan = false;
    effectiveAppearance()->performAsCurrentDrawingAppearance([&] { drawRect(bounds()); });
    // Recorded per class after every draw, so a class whose drawRect stops reaching the base one
    // is marked as drawing again.
    classDrawsNothing()[std::type_index(typeid(*this))] = baseDrawRectRan;
}

// --- layers ---

void NSView::setWantsLayer(bool wants) {
    if (wants == wantsLayer_) return;
    wantsLayer_ = wants;
    // Giving up the layer gives up its styling too: the view goes on with a plain one.
    if (!wants) adoptLayer(makeBackingLayer());
}

void NSView::setLayer(const std::shared_ptr<CALayer>& layer) {
    wantsLayer_ = true;
    // A null layer means a fresh backing layer.
    adoptLayer(layer ? layer : makeBackingLayer());
}

void NSView::adoptLayer(const std::shared_ptr<CALayer>& layer) {
    auto old = layer_;
    if (old == layer) return;
    layer_ = layer;
    layer_->setDelegate(self<NSView>());
    // Anchor at the origin so the layer's position equals the frame origin set in
    // syncLayerGeometry.
    layer_->setAnchorPoint({0, 0});
    layer_->setHidden(hidden_);
    layer_->setOpacity(static_cast<float>(alpha_));
    if (clipsToBounds_) layer_->setMasksToBounds(true);
    // Subview layers move into the new layer, and the new layer takes the old one's place in the
    // parent's layer.
    for (const auto& sub : subviews_) layer_->addSublayer(sub->layer_);
    if (auto parent = superview(); parent && old) {
        parent->layer_->replaceSublayer(old, layer_);
    }
    syncLayerGeometry();
    auto known = classDrawsNothing().find(std::type_index(typeid(*this)));
    // A class not yet drawn counts as drawing, so its first view draws once to learn the answer.
    drawsNothing_ = known != classDrawsNothing().end() && known->second;
    setNeedsDisplay(true);
}

void NSView::syncLayerGeometry() {
    if (!layer_) return;
    auto parent = superview();
    // The bounds origin becomes the layer's bounds origin, so changing it shifts the drawn content
    // and sublayers as scrolling does.
    layer_->setBounds(CGRect{boundsOrigin_, {clampedLength(frame_.size.width), clampedLength(frame_.size.height)}});
    layer_->setPosition(frame_.origin);
    // Geometry is flipped relative to the superlayer only when flippedness differs, matching
    // toSuperview.
    layer_->setGeometryFlipped(isFlipped() != (parent && parent->isFlipped()));
}

void NSView::setClipsToBounds(bool clips) {
    clipsToBounds_ = clips;
    layer_->setMasksToBounds(clips);
}

// --- appearance ---

void NSView::setAppearance(const std::shared_ptr<NSAppearance>& appearance) {
    appearance_ = appearance;
    updateEffectiveAppearance();
}

std::shared_ptr<NSAppearance> NSView::effectiveAppearance() const {
    // Own appearance first, then the superview's, the window's, then the application's.
    if (appearance_) return appearance_;
    if (auto parent = superview()) return parent->effectiveAppearance();
    if (auto w = window()) return w->effectiveAppearance();
    return NSApplication::shared()->effectiveAppearance();
}

void NSView::viewDidChangeEffectiveAppearance() {
    if (auto imp = objcClass().implementation("viewDidChangeEffectiveAppearance")) (*imp)(*this, Value());
}

void NSView::updateEffectiveAppearance() { updateEffectiveAppearance(effectiveAppearance()); }

// The subtree learns its appearance from above in one walk, instead of each view looking up the
// chain again (a panel's worth of cells joins a window at once).
void NSView::updateEffectiveAppearance(const std::shared_ptr<NSAppearance>& now) {
    auto hold = self<NSView>();
    // No callback on the first report (before is null) or when nothing changed; only a real change
    // redraws and notifies.
    auto before = reportedAppearance_;
    reportedAppearance_ = now;
    if (before && before != now) {
        setNeedsDisplay(true);
        viewDidChangeEffectiveAppearance();
    }
    // What the change handlers did to this view's own appearance counts for the subviews.
    auto inherited = appearance_ ? appearance_ : now;
    for (const auto& sub : std::vector<std::shared_ptr<NSView>>(subviews_)) {
        // A subview that a handler moved elsewhere looks its appearance up from its new place; the
        // rest inherit in this walk.
        if (sub->superview().get() != this) sub->updateEffectiveAppearance();  // moved away by a handler
        else sub->updateEffectiveAppearance(sub->appearance_ ? sub->appearance_ : inherited);
    }
}

// --- tracking and gestures ---

void NSView::addTrackingArea(const std::shared_ptr<NSTrackingArea>& area) {
    // Null and duplicate areas are ignored.
    if (area && std::find(trackingAreas_.begin(), trackingAreas_.end(), area) == trackingAreas_.end()) trackingAreas_.push_back(area);
}

void NSView::removeTrackingArea(const std::shared_ptr<NSTrackingArea>& area) { std::erase(trackingAreas_, area); }

void NSView::addGestureRecognizer(const std::shared_ptr<NSGestureRecognizer>& recognizer) {
    if (!recognizer || std::find(gestureRecognizers_.begin(), gestureRecognizers_.end(), recognizer) != gestureRecognizers_.end()) return;
    // A recognizer belongs to one view at a time: it leaves its old view first.
    if (auto old = recognizer->view()) old->removeGestureRecognizer(recognizer);
    recognizer->setView(self<NSView>());
    gestureRecognizers_.push_back(recognizer);
}

void NSView::removeGestureRecognizer(const std::shared_ptr<NSGestureRecognizer>& recognizer) {
    // The recognizer's view is cleared only if it was attached here.
    if (std::erase(gestureRecognizers_, recognizer) > 0) recognizer->setView(nullptr);
}

// --- pictures of the view ---

std::shared_ptr<NSBitmapImageRep> NSView::bitmapImageRepForCachingDisplayInRect(const CGRect& rect) {
    if (!CGRectIsFinite(rect)) return nullptr;
    CGRect r = CGRectStandardize(rect);
    // Pixel sizes round up while the rep's size keeps points: a 10.2 by 5.5 rect gives 11 by 6
    // pixels with size 10.2 by 5.5.
    auto rep = NSBitmapImageRep::make(static_cast<int>(std::ceil(r.size.width)), static_cast<int>(std::ceil(r.size.height)));
    if (rep) rep->setSize(r.size);
    return rep;
}

void NSView::cacheDisplayInRect(const CGRect& rect, const std::shared_ptr<NSBitmapImageRep>& rep) {
    if (!rep || !CGRectIsFinite(rect)) return;
    CGRect r = CGRectStandardize(rect);
    if (r.isEmpty()) return;
    // Pending layout and display run first so the layer holds current content.
    layoutSubtreeIfNeeded();
    displayIfNeeded();
    auto ctx = CGContext::makeBitmap(rep->pixelsWide(), rep->pixelsHigh());
    if (!ctx) return;
    // Maps points to pixels; for a flipped view the y axis is then mirrored within the rect's
    // height, and finally the rect's origin is moved to the image's corner.
    ctx->scaleBy(rep->pixelsWide() / r.size.width, rep->pixelsHigh() / r.size.height);
    if (isFlipped()) {
        ctx->translateBy(0, r.size.height);
        ctx->scaleBy(1, -1);
    }
    ctx->translateBy(-r.origin.x, -r.origin.y);
    layer_->renderInOwnSpace(*ctx);
    rep->setCGImage(ctx->takeImage());
}

// --- the rest ---

void NSView::registerForDraggedTypes(const std::vector<NSPasteboardType>& types) {
    // Types are added once each, in first-seen order.
    for (const auto& type : types)
        if (std::find(draggedTypes_.begin(), draggedTypes_.end(), type) == draggedTypes_.end()) draggedTypes_.push_back(type);
}

void NSView::postNotification(const char* name) {
    // Any name other than the frame-change one is governed by postsBoundsChanges_.
    bool posts = name == std::string(NSViewFrameDidChangeNotification) ? postsFrameChanges_ : postsBoundsChanges_;
    if (posts) NSNotificationCenter::defaultCenter()->post(name, self<NSObject>());
}

void NSView::scheduleWindowUpdate() const {
    // Without a window nothing is scheduled; joining a window sets the needs flags again in
    // setWindowOfSubtree.
    if (auto w = window()) w->setNeedsUpdate();
}

}  // namespace mac
