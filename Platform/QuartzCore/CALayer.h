#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CoreGraphics/CGColor.h"
#include "CoreGraphics/CGContext.h"
#include "CoreGraphics/CGGeometry.h"
#include "CoreGraphics/CGImage.h"
#include "CoreGraphics/CGPath.h"
#include "CoreGraphics/CGAffineTransform.h"
#include "ObjC/NSObject.h"
#include "QuartzCore/CAAnimation.h"
#include "QuartzCore/KeptRasters.h"

namespace mac {

class CIFilter;
class CARenderer;
class PixelRegion;

enum CACornerMask : unsigned {
    kCALayerMinXMinYCorner = 1,
    kCALayerMaxXMinYCorner = 2,
    kCALayerMinXMaxYCorner = 4,
    kCALayerMaxXMaxYCorner = 8,
};
inline constexpr unsigned kCALayerAllCorners = 15;

class CALayer;

// What a layer asks of its delegate (a view, as a rule). The delegate is held weakly.
class CALayerDelegate {
public:
    virtual ~CALayerDelegate() = default;
    // Whether drawLayer draws anything: a layer whose delegate draws nothing keeps no backing store.
    virtual bool drawsLayerContent(const CALayer&) const { return false; }
    // Draws the layer's content in the layer's own space (y up unless the layer's contents are flipped).
    virtual void drawLayer(CALayer&, const CGContextRef&) {}
};

// A layer: a rectangle of background, contents and border with sublayers, in the coordinate space
// of its superlayer. Rules:
// - Geometry: `frame` is derived from `bounds`, `position` and `anchorPoint`; the layer's own space
//   has y up, flipped within the bounds when `geometryFlipped` is set (contentsAreFlipped tells the
//   result up the chain). Non-finite values are refused; a negative size draws nothing.
// - No implicit animation: every change shows its final value at the next commit. Explicit
//   animations (addAnimation) change what is shown, not the layer's values: each starts when added
//   and reads its progress from the platform clock whenever the tree is drawn. While one still runs
//   the root hears of a change every 1/60 s of the clock (counted from when the first of them
//   began), so its window draws the next frame; the
//   end of its time and its removal reach its delegate on the main loop, once.
// - The transform (affineTransform) turns the layer about its anchor point, within its superlayer.
// - Contents drawn by the delegate are kept as an immutable image (the backing store) and redrawn
//   only after setNeedsDisplay; compositing it is a copy. What the layer draws itself (background,
//   contents, shape or text, border) changes only through its setters, which count a new version of
//   it. Drawn anywhere but on whole pixels (curves, text, turns, edges between pixels) it is kept as
//   a raster on the device's pixel grid until that version or its place within a pixel changes, so
//   a frame redrawn in part shows exactly what one drawn whole does. A CARenderer compares those
//   versions, and where each layer lands, with the frame it draws over and redraws only the
//   damaged region.
// - Every visible change tells the root of the tree through its change handler, which is how a
//   window learns that it must commit.
// Main thread only.
class CALayer : public NSObject {
    MAC_OBJECT(CALayer)
public:
    static std::shared_ptr<CALayer> make();
    ~CALayer() override;

    // Geometry.
    CGRect bounds() const { return bounds_; }
    void setBounds(const CGRect& bounds);
    CGPoint position() const { return position_; }
    void setPosition(CGPoint position);
    CGPoint anchorPoint() const { return anchorPoint_; }
    void setAnchorPoint(CGPoint anchorPoint);
    CGRect frame() const;
    void setFrame(const CGRect& frame);
    bool isGeometryFlipped() const { return geometryFlipped_; }
    void setGeometryFlipped(bool flipped);
    bool contentsAreFlipped() const;
    CGFloat contentsScale() const { return contentsScale_; }
    void setContentsScale(CGFloat scale);
    CGAffineTransform affineTransform() const { return transform_; }
    void setAffineTransform(const CGAffineTransform& transform);

    // Appearance.
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    float opacity() const { return opacity_; }
    void setOpacity(float opacity);
    const std::optional<CGColor>& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::optional<CGColor> color);
    // Opaque black until set, as Core Animation starts it.
    const std::optional<CGColor>& borderColor() const { return borderColor_; }
    void setBorderColor(std::optional<CGColor> color);
    CGFloat borderWidth() const { return borderWidth_; }
    void setBorderWidth(CGFloat width);
    CGFloat cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(CGFloat radius);
    unsigned maskedCorners() const { return maskedCorners_; }
    void setMaskedCorners(unsigned corners);
    bool masksToBounds() const { return masksToBounds_; }
    void setMasksToBounds(bool masks);
    // A layer whose alpha masks this one (and its sublayers), placed in this layer's space.
    const std::shared_ptr<CALayer>& mask() const { return mask_; }
    void setMask(std::shared_ptr<CALayer> mask);
    // Filters run over what the layer composites (its sublayers included), in order.
    const std::vector<std::shared_ptr<CIFilter>>& filters() const { return filters_; }
    void setFilters(std::vector<std::shared_ptr<CIFilter>> filters);
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    // Contents: an image shown upright over the bounds, or the backing store the delegate drew.
    const CGImageRef& contents() const { return contents_; }
    void setContents(CGImageRef image);
    std::shared_ptr<CALayerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<CALayerDelegate>& delegate);
    void setNeedsDisplay();
    bool needsDisplay() const { return needsDisplay_; }
    void displayIfNeeded();
    // Redraws the backing store through drawInContext.
    virtual void display();
    // The layer's own drawing: asks the delegate.
    virtual void drawInContext(const CGContextRef& ctx);

    // Animations. Adding one under a key replaces the one there; an empty key adds one more.
    // Removing an animation before its time ends tells its delegate "not finished"; an animation
    // that already ran its time is removed without a word.
    void addAnimation(const std::shared_ptr<CAAnimation>& animation, const std::string& key);
    std::shared_ptr<CAAnimation> animationForKey(const std::string& key) const;
    std::vector<std::string> animationKeys() const;
    void removeAnimationForKey(const std::string& key);
    void removeAllAnimations();
    // An animatable key path (see CABasicAnimation) as set, and as shown now with the animations
    // applied; 0 for other key paths.
    CGFloat valueForKeyPath(const std::string& keyPath) const;
    CGFloat presentationValueForKeyPath(const std::string& keyPath) const;
    // Whether an animation of this layer is still within its time.
    bool hasRunningAnimations() const;

    // The tree.
    const std::vector<std::shared_ptr<CALayer>>& sublayers() const { return sublayers_; }
    std::shared_ptr<CALayer> superlayer() const { return superlayer_.lock(); }
    void addSublayer(const std::shared_ptr<CALayer>& layer);
    void insertSublayer(const std::shared_ptr<CALayer>& layer, std::size_t index);
    void insertSublayerBelow(const std::shared_ptr<CALayer>& layer, const std::shared_ptr<CALayer>& sibling);
    void insertSublayerAbove(const std::shared_ptr<CALayer>& layer, const std::shared_ptr<CALayer>& sibling);
    void removeFromSuperlayer();
    void replaceSublayer(const std::shared_ptr<CALayer>& old, const std::shared_ptr<CALayer>& replacement);

    // Called on the root of the tree (a layer with neither superlayer nor mask owner) whenever
    // anything below it changes visibly.
    void setChangeHandler(std::function<void()> handler) { changeHandler_ = std::move(handler); }

    // Draws the layer and its tree into ctx as if its frame lay at the origin of ctx's user space
    // (renderInContext:): bounds origin and flipping apply, position does not.
    void render(CGContext& ctx);
    // Draws the layer and its tree with ctx's user space as the layer's own space.
    void renderInOwnSpace(CGContext& ctx);
    // The time animations are shown at: the platform clock, held still while one tree is drawn so
    // that every layer of a frame shows the same moment.
    static double presentationTime();
    class FrozenTime {
    public:
        FrozenTime();
        ~FrozenTime();
        FrozenTime(const FrozenTime&) = delete;
        FrozenTime& operator=(const FrozenTime&) = delete;

    private:
        bool outermost_;
    };
    // A point of this layer's space in the superlayer's space and back.
    CGPoint convertToSuperlayer(CGPoint p) const;
    CGPoint convertFromSuperlayer(CGPoint p) const;

protected:
    CALayer() = default;
    // Announces a visible change up to the root.
    void changed();
    // The same for a change of what the layer draws itself: what it showed is out of date.
    void contentChanged();
    std::uint64_t contentVersion() const { return contentVersion_; }
    // What a subclass draws between the contents and the sublayers (a shape, for instance).
    virtual void renderShape(CGContext&) {}
    // Where renderShape draws, in the layer's own space; null for nowhere.
    virtual CGRect shapeExtent() const { return CGRectNull; }
    // As a mask, a layer whose alpha is exactly an opaque path in its own space gives that path, so
    // masking is a clip instead of a composite.
    virtual std::optional<CGPath> simpleMaskPath() const { return std::nullopt; }
    virtual CGPathFillRule simpleMaskFillRule() const { return CGPathFillRule::winding; }
    bool hasOnlyOwnContent() const;

private:
    friend class CARenderer;
    struct Pass;
    class PendingClear;
    // Places the layer in its parent's space: from the parent's space into this layer's space.
    void applyPlacement(CGContext& ctx) const;
    // Where the layer itself draws (background, contents, shape, border) in its own space; null when
    // it draws nothing.
    CGRect ownExtent() const;
    struct Attached {
        std::string key;
        std::shared_ptr<CAAnimation> animation;
        double begin = 0;
        std::uint64_t serial = 0;
        std::uint64_t deadline = 0;  // the run-loop block that ends it; 0 for none
        bool reported = false;       // its delegate heard that it stopped
    };
    // The shown opacity and transform.
    float shownOpacity() const;
    CGAffineTransform shownTransform() const;
    void finishAnimation(std::uint64_t serial);
    void detachAnimation(std::size_t index);
    void applyFilters(CGContext& ctx);
    // Frames: every animating layer tells its root of a change at each tick of 1/60 s.
    static void watchAnimations(const std::shared_ptr<CALayer>& layer);
    static void scheduleAnimationTick();
    static void tickAnimations();
    // What the layer draws itself: below its sublayers (background, contents, shape) and above
    // them (border).
    enum class Part : std::size_t { below, above };
    // Whether the layer has a background colour that shows.
    bool showsBackground() const { return backgroundColor_ && !backgroundColor_->isClear(); }
    bool drawsPart(Part part) const;
    CGRect partExtent(Part part) const;
    bool partOnPixels(Part part, const CGAffineTransform& ctm) const;
    // `replacing`: the background replaces the pixels under it instead of drawing over them.
    void drawPart(CGContext& ctx, Part part, bool replacing = false);
    // Draws a part within the pass's region, first clearing what the frame has yet to clear.
    void renderPart(CGContext& ctx, Part part, const Pass& pass);
    // Whether the part is a background on whole pixels that nothing under it shows through.
    bool partReplaces(Part part, const CGAffineTransform& ctm) const;
    // What a part draws when it is nothing but the layer's box, as other layers may draw it too.
    std::optional<KeptRasters::Box> boxOf(Part part, const CGAffineTransform& linear) const;
    void renderPlaced(CGContext& ctx, const Pass& pass);
    void renderBody(CGContext& ctx, const Pass& pass);
    void renderMasked(CGContext& ctx, const Pass& pass);
    void renderContent(CGContext& ctx, const Pass& pass);
    // Draws the tree with ctx's user space as the layer's own space, within the device pixels of
    // `region`; `measure` is the renderer's measure whose extents let it skip the layers outside.
    void renderRegion(CGContext& ctx, const PixelRegion& region, const CARenderer* renderer, std::uint64_t measure, std::size_t* composited);
    void detach(const std::shared_ptr<CALayer>& layer);
    void adopt(const std::shared_ptr<CALayer>& layer);

    CGRect bounds_;
    CGPoint position_;
    CGPoint anchorPoint_{0.5, 0.5};
    bool geometryFlipped_ = false;
    CGFloat contentsScale_ = 1;
    CGAffineTransform transform_;
    std::vector<std::shared_ptr<CIFilter>> filters_;
    std::vector<Attached> animations_;
    bool hidden_ = false;
    float opacity_ = 1;
    std::optional<CGColor> backgroundColor_;
    std::optional<CGColor> borderColor_ = CGColor::black();
    CGFloat borderWidth_ = 0;
    CGFloat cornerRadius_ = 0;
    unsigned maskedCorners_ = kCALayerAllCorners;
    bool masksToBounds_ = false;
    std::shared_ptr<CALayer> mask_;
    std::weak_ptr<CALayer> maskOwner_;
    std::string name_;
    CGImageRef contents_;
    bool backingStore_ = false;  // the contents are what the delegate drew
    std::weak_ptr<CALayerDelegate> delegate_;
    bool needsDisplay_ = false;
    std::vector<std::shared_ptr<CALayer>> sublayers_;
    std::weak_ptr<CALayer> superlayer_;
    std::function<void()> changeHandler_;
    std::uint64_t contentVersion_ = 0;  // counts changes of what the layer draws itself
    std::uint64_t treeVersion_ = 0;     // counts changes of the layer or anything below it
    // What a renderer last showed of the layer, in its frame's pixels (see CARenderer).
    struct Shown {
        const CARenderer* renderer = nullptr;
        std::uint64_t serial = 0;  // the renderer's measure that wrote it
        std::uint64_t content = 0;
        CGAffineTransform transform;
        std::uint64_t composite = 0;  // what the layer inherits: opacity, clips, masks, filters
        CGRect own = CGRectNull;      // its own drawing
        CGRect tree = CGRectNull;     // its own and its sublayers'
    };
    Shown shown_;
    // A part as last drawn: for a version of it, placed at a fraction of a pixel (the transform's
    // translation), from a top left pixel of the device at that fraction.
    struct Raster {
        std::uint64_t content = 0;
        CGAffineTransform linear;
        int x = 0, y = 0;
        CGImageRef image;
    };
    Raster rasters_[2];
    // A part's raster at a placement within a pixel, covering `device`: the one kept of the same box
    // when the part is nothing but its box, else drawn anew.
    Raster rasterOf(Part part, const CGAffineTransform& linear, const CGRect& device);
};

// The outline of a rectangle with rounded corners, each rounded only when its bit is in `corners`
// (in the rectangle's own coordinates: MinY is the edge at the smaller y).
CGPath CARoundedRectPath(const CGRect& rect, CGFloat radius, unsigned corners);

}  // namespace mac
