#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppKit/NSAppearance.h"
#include "AppKit/NSGeometry.h"
#include "AppKit/NSResponder.h"
#include "CoreGraphics/CGGeometry.h"
#include "QuartzCore/CALayer.h"

namespace mac {

class NSWindow;
class NSTrackingArea;
class NSGestureRecognizer;
class NSBitmapImageRep;
class NSViewController;

inline constexpr const char* NSViewFrameDidChangeNotification = "NSViewFrameDidChangeNotification";
inline constexpr const char* NSViewBoundsDidChangeNotification = "NSViewBoundsDidChangeNotification";

using NSUserInterfaceItemIdentifier = std::string;
using NSPasteboardType = std::string;

enum NSWindowOrderingMode : int { NSWindowBelow = -1, NSWindowOut = 0, NSWindowAbove = 1 };

// A rectangle of a window's content. Rules:
// - Coordinates: `frame` is in the superview's space, `bounds` in the view's own (its origin may
//   move, as a clip view's does; its size is the frame's). A view's space has y up unless it is
//   flipped. A nil view in the conversions means the window's space (y up, origin at the bottom left
//   of the window's frame). Non-finite frames are refused; negative sizes are kept as given (frame
//   helpers rely on that) but hold no point and draw nothing.
// - Drawing: every view has a layer in its window's layer tree, mirroring the view tree (subview
//   layers follow the subview order, above sublayers added directly). `layer()` answers only for a
//   view that wants a layer; turning the wish off drops that layer and its styling for a plain one.
//   A view that overrides drawRect draws into its layer's backing store, redrawn only after
//   setNeedsDisplay (and after a resize); drawRect overrides never call NSView::drawRect.
// - Passes: the window runs layout (views that need it, top down), then viewWillDraw and display
//   for views that need display, then commits, at the end of each main run-loop pass.
// - setFrameSize, layout, viewWillDraw, viewDidChangeEffectiveAppearance and hitTest go through
//   NSView's method table ("setFrameSize:", "layout", "viewWillDraw",
//   "viewDidChangeEffectiveAppearance", "hitTest:"), so a category can exchange or add them for
//   every view. Overrides in C++ subclasses call NSView's version as their super, which is where the
//   table is consulted.
// Main thread only.
class NSView : public NSResponder, public CALayerDelegate {
    MAC_OBJECT(NSView)
public:
    static std::shared_ptr<NSView> make(const CGRect& frame = CGRectZero) { return makeView<NSView>(frame); }
    ~NSView() override;

    // Geometry.
    CGRect frame() const { return frame_; }
    void setFrame(const CGRect& frame);
    void setFrameOrigin(CGPoint origin);
    virtual void setFrameSize(CGSize size);
    CGRect bounds() const { return CGRect{boundsOrigin_, frame_.size}; }
    void setBounds(const CGRect& bounds);  // the origin; the size stays the frame's
    void setBoundsOrigin(CGPoint origin);
    virtual bool isFlipped() const { return false; }
    // The part of the view about to be shown (a clip view tells its document after each scroll);
    // views that make content lazily make it for this rectangle.
    virtual void prepareContentInRect(const CGRect&) {}
    // The part of the bounds not clipped away by the clip views above (all of it elsewhere).
    CGRect visibleRect() const;

    // The tree.
    std::shared_ptr<NSView> superview() const { return superview_.lock(); }
    const std::vector<std::shared_ptr<NSView>>& subviews() const { return subviews_; }
    void addSubview(const std::shared_ptr<NSView>& view);
    void addSubview(const std::shared_ptr<NSView>& view, NSWindowOrderingMode place, const std::shared_ptr<NSView>& relativeTo);
    void removeFromSuperview();
    void replaceSubview(const std::shared_ptr<NSView>& old, const std::shared_ptr<NSView>& replacement);
    bool isDescendantOf(const NSView* view) const;
    std::shared_ptr<NSWindow> window() const { return window_.lock(); }
    std::shared_ptr<NSView> viewWithTag(std::int64_t tag);
    virtual void viewWillMoveToWindow(const std::shared_ptr<NSWindow>&) {}
    virtual void viewDidMoveToWindow() {}
    virtual void viewWillMoveToSuperview(const std::shared_ptr<NSView>&) {}
    virtual void viewDidMoveToSuperview() {}
    virtual void didAddSubview(const std::shared_ptr<NSView>&) {}
    virtual void willRemoveSubview(const std::shared_ptr<NSView>&) {}

    // Visibility and identity.
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    bool isHiddenOrHasHiddenAncestor() const;
    CGFloat alphaValue() const { return alpha_; }
    void setAlphaValue(CGFloat alpha);
    virtual std::int64_t tag() const { return -1; }
    const NSUserInterfaceItemIdentifier& identifier() const { return identifier_; }
    void setIdentifier(NSUserInterfaceItemIdentifier identifier) { identifier_ = std::move(identifier); }
    // The help text shown while the pointer rests on the view (kept; there is no help window here).
    const std::string& toolTip() const { return toolTip_; }
    void setToolTip(std::string toolTip) { toolTip_ = std::move(toolTip); }

    // Hit testing: the deepest visible view under a point of the superview's space, or none.
    virtual std::shared_ptr<NSView> hitTest(CGPoint pointInSuperview);
    bool mouseInRect(CGPoint point, const CGRect& rect) const { return NSMouseInRect(point, rect, isFlipped()); }
    virtual bool acceptsFirstMouse(const NSEventRef&) { return false; }
    // Whether a mouse-down the view takes may also move a window that moves by its background (one
    // the view lets through up the responder chain reaches the window, which decides by itself).
    virtual bool mouseDownCanMoveWindow() const { return false; }

    // Conversions between this view's space and another view's (nil: the window's).
    CGPoint convertPointFromView(CGPoint point, const NSView* view) const;
    CGPoint convertPointToView(CGPoint point, const NSView* view) const;
    CGRect convertRectFromView(const CGRect& rect, const NSView* view) const;
    CGRect convertRectToView(const CGRect& rect, const NSView* view) const;

    // Layout.
    bool needsLayout() const { return needsLayout_; }
    void setNeedsLayout(bool needs);
    void layoutSubtreeIfNeeded();
    virtual void layout();
    virtual void resizeSubviewsWithOldSize(CGSize oldSize);
    virtual void resizeWithOldSuperviewSize(CGSize oldSize);
    unsigned autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool resizes) { autoresizesSubviews_ = resizes; }

    // Display.
    bool needsDisplay() const { return needsDisplay_; }
    void setNeedsDisplay(bool needs);
    void setNeedsDisplayInRect(const CGRect& rect);
    // Runs viewWillDraw and draws the views of this subtree that need it (the window's display step).
    void displayIfNeeded();
    void display();
    virtual void viewWillDraw();
    // Draws the view's content in its own space into the current graphics context.
    virtual void drawRect(const CGRect& dirtyRect);
    // Views that style their layer instead of drawing answer true and do it in updateLayer.
    virtual bool wantsUpdateLayer() const { return false; }
    virtual void updateLayer() {}

    // Layers.
    bool wantsLayer() const { return wantsLayer_; }
    void setWantsLayer(bool wants);
    std::shared_ptr<CALayer> layer() const { return wantsLayer_ ? layer_ : nullptr; }
    void setLayer(const std::shared_ptr<CALayer>& layer);
    virtual std::shared_ptr<CALayer> makeBackingLayer() { return CALayer::make(); }
    bool clipsToBounds() const { return clipsToBounds_; }
    void setClipsToBounds(bool clips);
    // The layer the window renders for this view, wanted or not.
    const std::shared_ptr<CALayer>& renderingLayer() const { return layer_; }
    // Filters over what the view and its subviews draw (its layer's filters).
    const std::vector<std::shared_ptr<CIFilter>>& contentFilters() const { return layer_->filters(); }
    void setContentFilters(std::vector<std::shared_ptr<CIFilter>> filters) { layer_->setFilters(std::move(filters)); }

    // Appearance.
    std::shared_ptr<NSAppearance> appearance() const { return appearance_; }
    void setAppearance(const std::shared_ptr<NSAppearance>& appearance);
    std::shared_ptr<NSAppearance> effectiveAppearance() const;
    virtual void viewDidChangeEffectiveAppearance();
    // Recomputes the effective appearance of this subtree and tells the views whose one changed.
    void updateEffectiveAppearance();

    // Pointer tracking and gestures.
    void addTrackingArea(const std::shared_ptr<NSTrackingArea>& area);
    void removeTrackingArea(const std::shared_ptr<NSTrackingArea>& area);
    const std::vector<std::shared_ptr<NSTrackingArea>>& trackingAreas() const { return trackingAreas_; }
    virtual void updateTrackingAreas() {}
    void addGestureRecognizer(const std::shared_ptr<NSGestureRecognizer>& recognizer);
    void removeGestureRecognizer(const std::shared_ptr<NSGestureRecognizer>& recognizer);
    const std::vector<std::shared_ptr<NSGestureRecognizer>>& gestureRecognizers() const { return gestureRecognizers_; }

    // A picture of the view: a representation sized for the rectangle, and drawing into it.
    std::shared_ptr<NSBitmapImageRep> bitmapImageRepForCachingDisplayInRect(const CGRect& rect);
    void cacheDisplayInRect(const CGRect& rect, const std::shared_ptr<NSBitmapImageRep>& rep);

    // Notifications on the default centre, with the view as object.
    bool postsFrameChangedNotifications() const { return postsFrameChanges_; }
    void setPostsFrameChangedNotifications(bool posts) { postsFrameChanges_ = posts; }
    bool postsBoundsChangedNotifications() const { return postsBoundsChanges_; }
    void setPostsBoundsChangedNotifications(bool posts) { postsBoundsChanges_ = posts; }

    // Drag destinations: the types are recorded; drag sessions do not exist here.
    virtual void registerForDraggedTypes(const std::vector<NSPasteboardType>& types);
    const std::vector<NSPasteboardType>& registeredDraggedTypes() const { return draggedTypes_; }

    // CALayerDelegate: the view's drawRect is the layer's content.
    bool drawsLayerContent(const CALayer&) const override { return !drawsNothing_; }
    void drawLayer(CALayer& layer, const CGContextRef& ctx) override;

    // Set by the window for its root view and cleared when the view leaves.
    void setWindowOfSubtree(const std::shared_ptr<NSWindow>& window);
    // The controller that manages the view (it hears the view's layout and sits next to it in the
    // responder chain); held weakly.
    std::shared_ptr<NSViewController> viewController() const { return viewController_.lock(); }
    void setViewController(const std::shared_ptr<NSViewController>& controller);

protected:
    NSView() = default;
    // The initialiser (init(frame:)): subclasses that set up members override it and call this first
    // or last, as their AppKit counterpart's initialiser does.
    virtual void initWithFrame(const CGRect& frame);
    template <class T>
    static std::shared_ptr<T> makeView(const CGRect& frame) {
        auto view = alloc<T>();
        static_cast<NSView*>(view.get())->initWithFrame(frame);
        return view;
    }
    // Tells the window that a pass has work (layout, display or a commit).
    void scheduleWindowUpdate() const;
    // After the bounds origin moved (scrolling).
    virtual void boundsOriginDidChange() {}

private:
    // The same, with the view's effective appearance known from above.
    void updateEffectiveAppearance(const std::shared_ptr<NSAppearance>& now);
    // NSView's own implementations, behind the method table.
    void baseSetFrameSize(CGSize size);
    void baseLayout() {}
    void baseViewWillDraw() {}
    void baseViewDidChangeEffectiveAppearance() {}
    std::shared_ptr<NSView> baseHitTest(CGPoint point);

    void insertSubview(const std::shared_ptr<NSView>& view, std::size_t index);
    void linkResponders(const std::shared_ptr<NSView>& parent);
    void syncLayerGeometry();
    void adoptLayer(const std::shared_ptr<CALayer>& layer);
    void postNotification(const char* name);
    void displaySubtree();
    // This view's space to its superview's and back.
    CGPoint toSuperview(CGPoint p) const;
    CGPoint fromSuperview(CGPoint p) const;

    CGRect frame_;
    CGPoint boundsOrigin_;
    std::weak_ptr<NSView> superview_;
    std::vector<std::shared_ptr<NSView>> subviews_;
    std::weak_ptr<NSWindow> window_;
    std::weak_ptr<NSViewController> viewController_;
    bool trackingDirty_ = true;
    bool hidden_ = false;
    CGFloat alpha_ = 1;
    NSUserInterfaceItemIdentifier identifier_;
    std::string toolTip_;
    bool needsLayout_ = true;
    bool needsDisplay_ = true;
    bool drawsNothing_ = false;
    unsigned autoresizingMask_ = NSViewNotSizable;
    bool autoresizesSubviews_ = true;
    bool wantsLayer_ = false;
    bool clipsToBounds_ = false;
    std::shared_ptr<CALayer> layer_;
    std::shared_ptr<NSAppearance> appearance_;
    std::shared_ptr<NSAppearance> reportedAppearance_;  // the effective appearance last seen
    std::vector<std::shared_ptr<NSTrackingArea>> trackingAreas_;
    std::vector<std::shared_ptr<NSGestureRecognizer>> gestureRecognizers_;
    bool postsFrameChanges_ = false;
    bool postsBoundsChanges_ = false;
    std::vector<NSPasteboardType> draggedTypes_;
};

}  // namespace mac
