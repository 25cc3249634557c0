/*
 * A layer tree: geometry, appearance, animations and drawing through cairo. Each change climbs
 * through superlayers or a mask owner, bumping a tree version, and calls the top layer's change
 * handler. An animation is attached with its start time and a serial; a run-loop deadline reports
 * its end, and one shared ticker about 60 times a second marks layers that still animate as
 * changed. Drawing starts in renderRegion, which freezes the time and sets up a pass with a
 * pending clear. renderBody adds opacity, filter and mask groups, and renderMasked clips to
 * bounds. renderContent then draws the background part, the sublayers and the border, straight
 * into the target when on whole pixels, otherwise through cached rasters.
 */
#include "QuartzCore/CALayer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "CoreImage/CIFilter.h"
#include "Dispatch/Clock.h"
#include "Dispatch/RunLoop.h"
#include "ObjC/SharedInstance.h"
#include "QuartzCore/PathCoverage.h"
#include "QuartzCore/PixelRegion.h"

namespace mac {

MAC_OBJECT_IMPL(CALayer, NSObject)

namespace {
// Setters ignore rectangles that are infinite, NaN or null rather than storing them.
bool validRect(const CGRect& r) { return CGRectIsFinite(r) && !CGRectIsNull(r); }

constexpr double kFramesPerSecond = 60;
const std::string kOpacity = "opacity";
const std::string kTranslationX = "transform.translation.x";
const std::string kTranslationY = "transform.translation.y";
const std::string kRotationZ = "transform.rotation.z";

// "transform.rotation" is read as its z form, so animations of either path act on the same part.
const std::string& canonicalKeyPath(const std::string& keyPath) {
    static const std::string rotation = "transform.rotation";
    return keyPath == rotation ? kRotationZ : keyPath;
}

bool isTransformPart(const std::string& keyPath) { return keyPath == kTranslationX || keyPath == kTranslationY || keyPath == kRotationZ; }

CGFloat transformPart(const CGAffineTransform& t, const std::string& keyPath) {
    if (keyPath == kTranslationX) return t.tx;
    if (keyPath == kTranslationY) return t.ty;
    // Any path other than the two translations reads as the rotation angle of the first column: a
    // = 0, b = 1 gives π/2.
    return std::atan2(t.b, t.a);
}

// The transform with one part replaced; a rotation keeps the scale of each axis.
CGAffineTransform withTransformPart(CGAffineTransform t, const std::string& keyPath, CGFloat value) {
    if (keyPath == kTranslationX) {
        t.tx = value;
    } else if (keyPath == kTranslationY) {
        t.ty = value;
    } else if (keyPath == kRotationZ) {
        // Each axis's scale is the length of its column, so a layer scaled by 2 and rotated stays
        // scaled by 2.
        CGFloat sx = std::hypot(t.a, t.b), sy = std::hypot(t.c, t.d);
        t.a = sx * std::cos(value), t.b = sx * std::sin(value);
        t.c = -sy * std::sin(value), t.d = sy * std::cos(value);
    }
    return t;
}

bool invert(const CGAffineTransform& t, CGAffineTransform& out) {
    CGFloat det = t.a * t.d - t.b * t.c;
    // A zero or non-finite determinant means there is no inverse; the caller gets false and out is
    // left as it was.
    if (det == 0 || !std::isfinite(det)) return false;
    out = {t.d / det, -t.b / det, -t.c / det, t.a / det, (t.c * t.ty - t.d * t.tx) / det, (t.b * t.tx - t.a * t.ty) / det};
    return true;
}

// The layers with animations, ticked while any of them still runs.
struct AnimatingLayers {
    // Held weakly so being watched never keeps a layer alive; dead entries are dropped on the next
    // tick.
    std::vector<std::weak_ptr<CALayer>> layers;
    bool ticking = false;
    // Ticks are scheduled from this start and the frame count, not from the time each tick ran.
    double start = 0;         // when the ticking began
    std::uint64_t frame = 0;  // ticks since then
};

std::shared_ptr<AnimatingLayers> animatingLayers() {
    static const SharedInstance<AnimatingLayers> instance([] { return std::make_shared<AnimatingLayers>(); });
    return instance.get();
}

// Serials start at 1 and are never reused, so a deadline that fires late can only finish the
// attachment it was made for, not a later one under the same key.
std::uint64_t nextAnimationSerial() {
    static std::uint64_t serial = 0;
    return ++serial;
}
}  // namespace

CGPath CARoundedRectPath(const CGRect& rect, CGFloat radius, unsigned corners) {
    CGPath path;
    // An invalid rectangle gives an empty path.
    if (!validRect(rect)) return path;
    CGRect r = CGRectStandardize(rect);
    // The radius is capped at half the shorter side: a 100 by 40 rectangle with radius 30 gets
    // corners of 20.
    CGFloat limit = std::min(r.size.width, r.size.height) / 2;
    CGFloat rr = std::isfinite(radius) ? std::clamp(radius, 0.0, limit) : 0;
    // With no radius, or none of the corner bits set, a plain rectangle is added.
    if (rr == 0 || (corners & kCALayerAllCorners) == 0) {
        path.addRect(r);
        return path;
    }
    // Corners whose bit is not set get radius 0 and are drawn as square corners.
    auto at = [&](unsigned bit) { return (corners & bit) ? rr : 0.0; };
    CGFloat r00 = at(kCALayerMinXMinYCorner), r10 = at(kCALayerMaxXMinYCorner), r11 = at(kCALayerMaxXMaxYCorner),
            r01 = at(kCALayerMinXMaxYCorner);
    constexpr CGFloat k = 0.5522847498307936;  // control distance of a quarter circle
    CGFloat x0 = r.minX(), x1 = r.maxX(), y0 = r.minY(), y1 = r.maxY();
    // The path runs along the min-y edge, the max-x edge, the max-y edge and the min-x edge, with
    // each rounded corner as one cubic curve.
    path.move({x0 + r00, y0});
    path.addLine({x1 - r10, y0});
    if (r10 > 0) path.addCurve({x1, y0 + r10}, {x1 - r10 + r10 * k, y0}, {x1, y0 + r10 - r10 * k});
    path.addLine({x1, y1 - r11});
    if (r11 > 0) path.addCurve({x1 - r11, y1}, {x1, y1 - r11 + r11 * k}, {x1 - r11 + r11 * k, y1});
    path.addLine({x0 + r01, y1});
    if (r01 > 0) path.addCurve({x0, y1 - r01}, {x0 + r01 - r01 * k, y1}, {x0, y1 - r01 + r01 * k});
    path.addLine({x0, y0 + r00});
    if (r00 > 0) path.addCurve({x0 + r00, y0}, {x0, y0 + r00 - r00 * k}, {x0 + r00 - r00 * k, y0});
    path.closeSubpath();
    return path;
}

std::shared_ptr<CALayer> CALayer::make() { return alloc<CALayer>(); }

CALayer::~CALayer() = default;

// The content version invalidates the layer's kept rasters in renderPart; geometry-only changes
// call changed() and keep them.
void CALayer::contentChanged() {
    ++contentVersion_;
    changed();
}

// Every layer on the way up has its tree version bumped, following the superlayer first and the
// mask owner otherwise; only the topmost layer's change handler runs.
void CALayer::changed() {
    CALayer* layer = this;
    // The links upward are weak, so the locked pointer must be held while its layer is used in the
    // next step.
    std::shared_ptr<CALayer> hold;  // keeps each step alive while walking up
    while (true) {
        ++layer->treeVersion_;
        if (auto up = layer->superlayer_.lock()) {
            hold = std::move(up);
        } else if (auto owner = layer->maskOwner_.lock()) {
            hold = std::move(owner);
        } else {
            break;
        }
        layer = hold.get();
    }
    if (layer->changeHandler_) layer->changeHandler_();
}

void CALayer::setBounds(const CGRect& bounds) {
    if (!validRect(bounds) || bounds == bounds_) return;
    bool resized = !(bounds.size == bounds_.size);
    bounds_ = bounds;
    // A change of size redraws only layers that already have contents; a move of the bounds origin
    // does not.
    if (resized) needsDisplay_ = needsDisplay_ || static_cast<bool>(contents_);
    contentChanged();
}

void CALayer::setPosition(CGPoint position) {
    if (!CGPointIsFinite(position) || position == position_) return;
    position_ = position;
    changed();
}

void CALayer::setAnchorPoint(CGPoint anchorPoint) {
    if (!CGPointIsFinite(anchorPoint) || anchorPoint == anchorPoint_) return;
    anchorPoint_ = anchorPoint;
    changed();
}

CGRect CALayer::frame() const {
    // Position (50, 50) with anchor (0.5, 0.5) and a 100 by 40 size gives a frame at (0, 30).
    return CGRect::make(position_.x - anchorPoint_.x * bounds_.size.width, position_.y - anchorPoint_.y * bounds_.size.height,
                        bounds_.size.width, bounds_.size.height);
}

void CALayer::setFrame(const CGRect& frame) {
    if (!validRect(frame)) return;
    // The bounds origin is kept and only its size taken from the frame; the position is then
    // placed so the anchor falls at the same share of the new frame.
    setBounds(CGRect{bounds_.origin, frame.size});
    setPosition({frame.origin.x + anchorPoint_.x * frame.size.width, frame.origin.y + anchorPoint_.y * frame.size.height});
}

void CALayer::setGeometryFlipped(bool flipped) {
    if (flipped == geometryFlipped_) return;
    geometryFlipped_ = flipped;
    // Flipping redraws existing contents, since display bakes the flip into the bitmap.
    needsDisplay_ = needsDisplay_ || static_cast<bool>(contents_);
    changed();
}

bool CALayer::contentsAreFlipped() const {
    bool flipped = geometryFlipped_;
    // Contents are flipped when an odd number of layers from this one up to the root are
    // geometry-flipped.
    for (auto up = superlayer_.lock(); up; up = up->superlayer_.lock()) flipped = flipped != up->geometryFlipped_;
    return flipped;
}

void CALayer::setContentsScale(CGFloat scale) {
    if (!std::isfinite(scale) || scale <= 0 || scale == contentsScale_) return;
    contentsScale_ = scale;
    setNeedsDisplay();
}

void CALayer::setAffineTransform(const CGAffineTransform& transform) {
    bool finite = std::isfinite(transform.a) && std::isfinite(transform.b) && std::isfinite(transform.c) && std::isfinite(transform.d) &&
                  std::isfinite(transform.tx) && std::isfinite(transform.ty);
    if (!finite || transform == transform_) return;
    transform_ = transform;
    changed();
}

void CALayer::setFilters(std::vector<std::shared_ptr<CIFilter>> filters) {
    // Null filters are dropped so applyFilters can call every entry.
    filters.erase(std::remove(filters.begin(), filters.end(), nullptr), filters.end());
    filters_ = std::move(filters);
    changed();
}

// --- animations ---

void CALayer::addAnimation(const std::shared_ptr<CAAnimation>& animation, const std::string& key) {
    assertMainThread();
    if (!animation) return;
    // An attached animation with the same key is removed first and reports that it did not finish;
    // unkeyed animations never replace each other.
    if (!key.empty()) removeAnimationForKey(key);
    Attached attached{key, animation, Clock::monotonic(), nextAnimationSerial()};
    double active = animation->activeLength();
    // Animations that run for ever get no deadline and stay until removed.
    if (std::isfinite(active)) {
        std::weak_ptr<CALayer> weak = self<CALayer>();
        std::uint64_t serial = attached.serial;
        // The call holds the layer weakly and names the attachment by serial, so a removed or
        // replaced animation is not finished.
        attached.deadline = RunLoop::main().performAt(attached.begin + active, [weak, serial] {
            if (auto layer = weak.lock()) layer->finishAnimation(serial);
        });
    }
    animations_.push_back(std::move(attached));
    watchAnimations(self<CALayer>());
    changed();
}

void CALayer::finishAnimation(std::uint64_t serial) {
    // An attachment already reported is skipped, so an animation reports its end at most once.
    auto it = std::find_if(animations_.begin(), animations_.end(), [&](const Attached& a) { return a.serial == serial && !a.reported; });
    if (it == animations_.end()) return;
    // Keeps the animation alive for the delegate after it is erased from the list.
    auto hold = it->animation;
    it->reported = true;
    // Clearing the deadline keeps a later detach from cancelling a call that has already run.
    it->deadline = 0;
    // An animation kept on completion stays attached, where a forwards fill goes on showing its
    // last value.
    if (hold->isRemovedOnCompletion()) animations_.erase(it);
    changed();
    // The delegate is told only after the layer has updated, so it sees the finished state.
    if (auto d = hold->delegate()) d->animationDidStop(hold, true);
}

void CALayer::detachAnimation(std::size_t index) {
    // Moved out before the erase, since the entry is still needed after it leaves the list.
    Attached a = std::move(animations_[index]);
    animations_.erase(animations_.begin() + static_cast<std::ptrdiff_t>(index));
    if (a.deadline) RunLoop::main().cancel(a.deadline);
    if (!a.reported) {
        // An animation removed before its end reports finished = false through the main run loop,
        // not during the removal.
        RunLoop::main().perform([animation = a.animation] {
            if (auto d = animation->delegate()) d->animationDidStop(animation, false);
        });
    }
    changed();
}

std::shared_ptr<CAAnimation> CALayer::animationForKey(const std::string& key) const {
    // Unkeyed animations cannot be looked up by key.
    if (key.empty()) return nullptr;
    for (const auto& a : animations_)
        if (a.key == key) return a.animation;
    return nullptr;
}

std::vector<std::string> CALayer::animationKeys() const {
    std::vector<std::string> keys;
    for (const auto& a : animations_)
        if (!a.key.empty()) keys.push_back(a.key);
    return keys;
}

void CALayer::removeAnimationForKey(const std::string& key) {
    if (key.empty()) return;
    for (std::size_t i = 0; i < animations_.size(); ++i)
        if (animations_[i].key == key) return detachAnimation(i);
}

void CALayer::removeAllAnimations() {
    while (!animations_.empty()) detachAnimation(animations_.size() - 1);
}

CGFloat CALayer::valueForKeyPath(const std::string& keyPath) const {
    const std::string& path = canonicalKeyPath(keyPath);
    if (path == kOpacity) return opacity_;
    if (isTransformPart(path)) return transformPart(transform_, path);
    // Key paths a layer does not animate read as 0.
    return 0;
}

CGFloat CALayer::presentationValueForKeyPath(const std::string& keyPath) const {
    const std::string& path = canonicalKeyPath(keyPath);
    CGFloat shown = valueForKeyPath(path);
    if (animations_.empty()) return shown;
    double now = presentationTime();
    // Animations apply in the order they were added, each over the value the earlier ones give:
    // opacity 1, then a by of -0.5 at progress 1 gives 0.5, then a to of 0 at progress 0.5 gives
    // 0.25.
    for (const auto& a : animations_) {
        auto basic = std::dynamic_pointer_cast<CABasicAnimation>(a.animation);
        if (!basic || canonicalKeyPath(basic->keyPath()) != path) continue;
        // The value under an animation is what the ones before it show (a to-value alone starts from there).
        if (auto progress = basic->progressAt(now - a.begin)) shown = basic->valueAt(*progress, shown);
    }
    return shown;
}

bool CALayer::hasRunningAnimations() const {
    double now = presentationTime();
    for (const auto& a : animations_)
        if (now - a.begin < a.animation->activeLength()) return true;
    return false;
}

float CALayer::shownOpacity() const {
    if (animations_.empty()) return opacity_;
    // Animated values may leave 0...1 (by values, overshooting curves), so the result is pinned.
    return static_cast<float>(std::clamp(presentationValueForKeyPath(kOpacity), 0.0, 1.0));
}

CGAffineTransform CALayer::shownTransform() const {
    CGAffineTransform t = transform_;
    // Rotation writes only a, b, c and d and the translations only tx and ty, so the parts do not
    // overwrite each other.
    for (const std::string* path : {&kTranslationX, &kTranslationY, &kRotationZ}) {
        bool animated = std::any_of(animations_.begin(), animations_.end(), [&](const Attached& a) {
            auto basic = std::dynamic_pointer_cast<CABasicAnimation>(a.animation);
            return basic && canonicalKeyPath(basic->keyPath()) == *path;
        });
        if (animated) t = withTransformPart(t, *path, presentationValueForKeyPath(*path));
    }
    return t;
}

void CALayer::watchAnimations(const std::shared_ptr<CALayer>& layer) {
    auto watched = animatingLayers();
    auto& layers = watched->layers;
    // A layer is listed once, however many animations it gets.
    if (std::none_of(layers.begin(), layers.end(), [&](const std::weak_ptr<CALayer>& w) { return w.lock() == layer; })) layers.push_back(layer);
    // A ticker already running picks up the new layer on its next tick.
    if (watched->ticking) return;
    watched->ticking = true;
    watched->start = Clock::monotonic();
    watched->frame = 0;
    scheduleAnimationTick();
}

void CALayer::scheduleAnimationTick() {
    // Counted from the start rather than added up, so ticks land on whole frames of it.
    auto watched = animatingLayers();
    // Start 10.0 and frame 3 give a tick at 10.05 seconds.
    double at = watched->start + static_cast<double>(++watched->frame) / kFramesPerSecond;
    RunLoop::main().performAt(at, [] { tickAnimations(); });
}

void CALayer::tickAnimations() {
    auto watched = animatingLayers();
    std::vector<std::shared_ptr<CALayer>> running;
    for (const auto& weak : watched->layers)
        if (auto layer = weak.lock(); layer && layer->hasRunningAnimations()) running.push_back(layer);
    // Layers without running animations are dropped; addAnimation lists them again.
    watched->layers.assign(running.begin(), running.end());
    // Marking each running layer as changed lets its root's change handler redraw the new frame.
    for (const auto& layer : running) layer->changed();
    if (running.empty()) {
        watched->ticking = false;
    } else {
        scheduleAnimationTick();
    }
}

void CALayer::setHidden(bool hidden) {
    if (hidden == hidden_) return;
    hidden_ = hidden;
    changed();
}

void CALayer::setOpacity(float opacity) {
    if (!std::isfinite(opacity)) return;
    // The comparison is made after pinning, so setting 1.5 on an opaque layer changes nothing.
    opacity = std::clamp(opacity, 0.0f, 1.0f);
    if (opacity == opacity_) return;
    opacity_ = opacity;
    changed();
}

void CALayer::setBackgroundColor(std::optional<CGColor> color) {
    if (color == backgroundColor_) return;
    backgroundColor_ = color;
    contentChanged();
}

void CALayer::setBorderColor(std::optional<CGColor> color) {
    if (color == borderColor_) return;
    borderColor_ = color;
    contentChanged();
}

void CALayer::setBorderWidth(CGFloat width) {
    if (!std::isfinite(width) || width == borderWidth_) return;
    borderWidth_ = width;
    contentChanged();
}

void CALayer::setCornerRadius(CGFloat radius) {
    if (!std::isfinite(radius) || radius == cornerRadius_) return;
    cornerRadius_ = radius;
    contentChanged();
}

void CALayer::setMaskedCorners(unsigned corners) {
    if (corners == maskedCorners_) return;
    maskedCorners_ = corners;
    contentChanged();
}

void CALayer::setMasksToBounds(bool masks) {
    if (masks == masksToBounds_) return;
    masksToBounds_ = masks;
    changed();
}

void CALayer::setMask(std::shared_ptr<CALayer> mask) {
    if (mask == mask_ || mask.get() == this) return;
    // The previous mask no longer reports its changes to this layer.
    if (mask_) mask_->maskOwner_.reset();
    if (mask) {
        // A mask reports its changes through maskOwner_ instead of a superlayer.
        mask->removeFromSuperlayer();  // a mask lives outside every tree
        mask->maskOwner_ = self<CALayer>();
    }
    mask_ = std::move(mask);
    changed();
}

void CALayer::setContents(CGImageRef image) {
    // Contents set directly are not a backing store, and they replace any pending display.
    contents_ = std::move(image);
    backingStore_ = false;
    needsDisplay_ = false;
    contentChanged();
}

void CALayer::setDelegate(const std::shared_ptr<CALayerDelegate>& delegate) { delegate_ = delegate; }

void CALayer::setNeedsDisplay() {
    if (needsDisplay_) return;
    needsDisplay_ = true;
    changed();
}

void CALayer::displayIfNeeded() {
    if (needsDisplay_) display();
}

void CALayer::display() {
    needsDisplay_ = false;
    auto d = delegate();
    // Without a delegate that draws, display leaves directly set contents as they are.
    if (!d || !d->drawsLayerContent(*this)) {
        // A delegate that stopped drawing leaves no stale backing store behind.
        if (backingStore_) {
            backingStore_ = false;
            contents_ = nullptr;
            contentChanged();
        }
        return;
    }
    CGRect b = CGRectStandardize(bounds_);
    // Pixel sizes round up: 10.3 points at scale 2 is 21 pixels.
    int w = static_cast<int>(std::ceil(b.size.width * contentsScale_)), h = static_cast<int>(std::ceil(b.size.height * contentsScale_));
    auto ctx = CGContext::makeBitmap(w, h);
    // When no bitmap can be made, as for an empty size, the old contents are dropped instead of
    // shown at the wrong size.
    if (!ctx) {
        contents_ = nullptr;
        backingStore_ = false;
        contentChanged();
        return;
    }
    ctx->scaleBy(contentsScale_, contentsScale_);
    // Under a flip, the y axis is mirrored across the bounds' height so the delegate draws in the
    // layer's own coordinates.
    if (contentsAreFlipped()) {
        ctx->translateBy(0, b.size.height);
        ctx->scaleBy(1, -1);
    }
    ctx->translateBy(-b.origin.x, -b.origin.y);
    drawInContext(ctx);
    // A delegate may find out only while drawing that it draws nothing: keep no empty store.
    contents_ = d->drawsLayerContent(*this) ? ctx->takeImage() : nullptr;
    backingStore_ = static_cast<bool>(contents_);
    contentChanged();
}

void CALayer::drawInContext(const CGContextRef& ctx) {
    if (auto d = delegate()) d->drawLayer(*this, ctx);
}

void CALayer::adopt(const std::shared_ptr<CALayer>& layer) {
    // Callers have already put the layer in sublayers_; this sets the weak link back and reports
    // the change.
    layer->superlayer_ = self<CALayer>();
    changed();
}

void CALayer::detach(const std::shared_ptr<CALayer>& layer) {
    auto it = std::find(sublayers_.begin(), sublayers_.end(), layer);
    if (it == sublayers_.end()) return;
    sublayers_.erase(it);
    layer->superlayer_.reset();
    changed();
}

void CALayer::addSublayer(const std::shared_ptr<CALayer>& layer) { insertSublayer(layer, sublayers_.size()); }

void CALayer::insertSublayer(const std::shared_ptr<CALayer>& layer, std::size_t index) {
    if (!layer || layer.get() == this) return;
    // Inserting an ancestor of this layer would make a cycle, so it is refused.
    for (auto up = superlayer(); up; up = up->superlayer())
        if (up == layer) return;  // would make a cycle
    // A layer serving as a mask stops being one before it joins a tree.
    if (auto owner = layer->maskOwner_.lock()) owner->setMask(nullptr);
    // `layer` may refer to the pointer held in the old superlayer's list, which detach erases; the
    // copy keeps it alive and valid.
    auto hold = layer;
    if (auto old = layer->superlayer()) old->detach(layer);
    // An index past the end appends.
    index = std::min(index, sublayers_.size());
    sublayers_.insert(sublayers_.begin() + static_cast<std::ptrdiff_t>(index), hold);
    adopt(hold);
}

void CALayer::insertSublayerBelow(const std::shared_ptr<CALayer>& layer, const std::shared_ptr<CALayer>& sibling) {
    auto it = std::find(sublayers_.begin(), sublayers_.end(), sibling);
    if (it == sublayers_.end()) return addSublayer(layer);
    std::size_t index = static_cast<std::size_t>(it - sublayers_.begin());
    if (layer && layer->superlayer().get() == this) {
        auto own = std::find(sublayers_.begin(), sublayers_.end(), layer);
        // A layer already before the sibling moves the sibling down one when removed: in [A, B,
        // C], A below C gives index 1 and ends as [B, A, C].
        if (own < it) --index;
    }
    insertSublayer(layer, index);
}

void CALayer::insertSublayerAbove(const std::shared_ptr<CALayer>& layer, const std::shared_ptr<CALayer>& sibling) {
    auto it = std::find(sublayers_.begin(), sublayers_.end(), sibling);
    if (it == sublayers_.end()) return addSublayer(layer);
    std::size_t index = static_cast<std::size_t>(it - sublayers_.begin()) + 1;
    if (layer && layer->superlayer().get() == this) {
        auto own = std::find(sublayers_.begin(), sublayers_.end(), layer);
        // In [A, B, C], A above B starts at index 2, drops to 1, and ends as [B, A, C].
        if (own < it) --index;
    }
    insertSublayer(layer, index);
}

void CALayer::removeFromSuperlayer() {
    if (auto up = superlayer()) up->detach(self<CALayer>());
}

void CALayer::replaceSublayer(const std::shared_ptr<CALayer>& old, const std::shared_ptr<CALayer>& replacement) {
    auto it = std::find(sublayers_.begin(), sublayers_.end(), old);
    if (it == sublayers_.end() || !replacement || old == replacement) return;
    std::size_t index = static_cast<std::size_t>(it - sublayers_.begin());
    // The replacement takes the old layer's index, which is free once it is detached.
    detach(old);
    insertSublayer(replacement, index);
}

CGPoint CALayer::convertToSuperlayer(CGPoint p) const {
    // A flipped layer mirrors y within its bounds: bounds from 0 with height 100 turn 10 into 90.
    CGFloat y = geometryFlipped_ ? bounds_.origin.y * 2 + bounds_.size.height - p.y : p.y;
    // The point becomes an offset from the anchor point, about which the transform turns and
    // scales.
    CGPoint fromAnchor{p.x - bounds_.origin.x - anchorPoint_.x * bounds_.size.width, y - bounds_.origin.y - anchorPoint_.y * bounds_.size.height};
    CGPoint turned = transform_.apply(fromAnchor);
    return {position_.x + turned.x, position_.y + turned.y};
}

CGPoint CALayer::convertFromSuperlayer(CGPoint p) const {
    CGAffineTransform inverse;
    // A transform with no inverse gives a NaN point, since no point maps back.
    if (!invert(transform_, inverse)) return CGPoint{NAN, NAN};
    CGPoint q = inverse.apply(CGPoint{p.x - position_.x, p.y - position_.y});
    CGFloat y = q.y + anchorPoint_.y * bounds_.size.height + bounds_.origin.y;
    if (geometryFlipped_) y = bounds_.origin.y * 2 + bounds_.size.height - y;
    return {q.x + anchorPoint_.x * bounds_.size.width + bounds_.origin.x, y};
}

bool CALayer::hasOnlyOwnContent() const {
    // True only for a layer that is shown, fully opaque, without contents, sublayers or mask, with
    // no background shown and no visible border.
    return !hidden_ && opacity_ == 1 && !contents_ && sublayers_.empty() && !mask_ && !showsBackground() &&
           (borderWidth_ <= 0 || !borderColor_ || borderColor_->isClear());
}

CGRect CALayer::ownExtent() const {
    CGRect extent = CGRectNull;
    for (Part part : {Part::below, Part::above})
        if (drawsPart(part)) extent = CGRectUnion(extent, partExtent(part));
    return extent;
}

void CALayer::applyPlacement(CGContext& ctx) const {
    CGAffineTransform t = shownTransform();
    // Without a shown transform, a translation by the frame's offset places the layer.
    if (t.isIdentity()) {
        CGRect f = frame();
        ctx.translateBy(f.origin.x - bounds_.origin.x, f.origin.y - bounds_.origin.y);
    } else {
        // Otherwise the layer is moved to its position, transformed there, and shifted so the
        // anchor point sits at the origin.
        ctx.translateBy(position_.x, position_.y);
        ctx.concatenate(t);
        ctx.translateBy(-anchorPoint_.x * bounds_.size.width - bounds_.origin.x, -anchorPoint_.y * bounds_.size.height - bounds_.origin.y);
    }
    if (geometryFlipped_) {
        ctx.translateBy(0, bounds_.origin.y * 2 + bounds_.size.height);
        ctx.scaleBy(1, -1);
    }
}

// --- drawing ---

namespace {
// Per thread, so each render reads one time for every layer it draws and animations in a tree stay
// in step.
thread_local std::optional<double> frozenTime;
}  // namespace

double CALayer::presentationTime() { return frozenTime ? *frozenTime : Clock::monotonic(); }

// Only the outermost freeze sets and clears the time, so nested renders share it.
CALayer::FrozenTime::FrozenTime() : outermost_(!frozenTime) {
    if (outermost_) frozenTime = Clock::monotonic();
}

CALayer::FrozenTime::~FrozenTime() {
    if (outermost_) frozenTime.reset();
}

// What a renderer's frame has yet to clear of the region it redraws. The frame is an older one
// drawn over, so the region must be clear before anything draws onto it; it is cleared as late as
// the first drawing, which, when it is a background that replaces what lies under it (as a panel's
// is), is left out of the clearing. Before anything is drawn into a group, all of it is cleared.
class CALayer::PendingClear {
public:
    // Holds a reference to the region, which must outlive it.
    explicit PendingClear(const PixelRegion& region) : region_(region) {}
    PendingClear(const PendingClear&) = delete;
    PendingClear& operator=(const PendingClear&) = delete;

    bool pending() const { return pending_; }
    // Clears the region but `replaced` (device pixels the next drawing replaces), whatever the clip.
    void settle(cairo_t* cr, const PixelRegion& replaced = PixelRegion()) {
        // The region is cleared at most once per pass.
        if (!pending_) return;
        pending_ = false;
        PixelRegion rest = region_;
        rest.subtract(replaced);
        if (rest.isEmpty()) return;
        cairo_save(cr);
        // The clip is reset so the clearing covers the region whatever the drawing's clip, then
        // limited to the part not replaced.
        cairo_reset_clip(cr);
        rest.clip(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_restore(cr);
    }

private:
    const PixelRegion& region_;
    bool pending_ = true;
};

// One drawing of a tree: the device pixels it may touch (the clip it draws through), and the
// measure that tells which layers lie outside them.
struct CALayer::Pass {
    const PixelRegion& region;
    const CARenderer* renderer;
    std::uint64_t measure;
    // When set, counts each layer whose content is drawn in the pass.
    std::size_t* composited;
    // What the target has yet to clear; null when nothing is (the target is a group, or holds what
    // the tree draws over).
    PendingClear* clear;

    // The same pass limited to a part of its region, sharing the pending clear.
    Pass within(const PixelRegion& part) const { return {part, renderer, measure, composited, clear}; }
    // Clears what the target has yet to clear, before something that does not replace it draws.
    void settle(CGContext& ctx) const {
        if (clear) clear->settle(ctx.cairo());
    }
    // Whether the layer's tree, as last measured, misses every pixel of the pass.
    bool skips(const CALayer& layer) const {
        // A layer is skipped only when a measure was taken by this renderer in this same
        // measurement and its recorded tree misses the region.
        return measure != 0 && layer.shown_.renderer == renderer && layer.shown_.serial == measure && !region.overlaps(layer.shown_.tree);
    }
};

namespace {
// Draws through a clip to `path` (in ctx's user space after `place`) within the pass's region. The
// pixels the path covers wholly draw unclipped; those along its edge draw into a group that its
// kept coverage masks.
template <class Pass, class Place, class Draw>
void drawClipped(CGContext& ctx, const Pass& pass, const CGPath& path, CGPathFillRule rule, Place place, Draw draw) {
    const PixelRegion& region = pass.region;
    ctx.saveGState();
    // The path is placed in the same saved state so the matrix read next maps it to device pixels.
    place();
    auto coverage = PathCoverage::of(path, rule, ctx.ctm());
    if (!coverage) {
        // Too large to keep: clipped as it is, so nothing drawn replaces whole pixels.
        pass.settle(ctx);
        ctx.beginPath();
        ctx.addPath(path);
        ctx.restoreGState();  // the path stays where it was placed
        ctx.saveGState();
        ctx.clip(rule);
        draw(region);
        ctx.restoreGState();
        return;
    }
    ctx.restoreGState();
    // Pixels the path covers wholly and the pass may touch are drawn with no clip but the region.
    PixelRegion inside = region;
    inside.intersect(coverage->inside());
    PixelRegion edge = region;
    edge.intersect(coverage->touched());
    // Edge pixels are touched by the path without being wholly inside it.
    edge.subtract(coverage->inside());
    if (!inside.isEmpty()) {
        ctx.saveGState();
        inside.clip(ctx.cairo());
        draw(inside);
        ctx.restoreGState();
    }
    // Each piece of the edge (a corner, as a rule) gets a group of its own size.
    cairo_t* cr = ctx.cairo();
    // Edge groups are painted over the target rather than replacing it, so the pending clear must
    // happen first.
    if (!edge.isEmpty()) pass.settle(ctx);
    for (const CGRect& r : edge.rects()) {
        PixelRegion piece(r);
        ctx.saveGState();
        piece.clip(cr);
        // Each piece draws into a group that the path's coverage masks, which gives smooth edges
        // without clipping the whole drawing.
        cairo_push_group(cr);
        draw(piece);
        cairo_pop_group_to_source(cr);
        coverage->mask(cr);
        ctx.restoreGState();
    }
}

PixelRegion deviceOf(const CGContext& ctx) { return PixelRegion(CGRect::make(0, 0, ctx.width(), ctx.height())); }

// Whether a rectangle of user space lands on whole device pixels, unturned.
bool onPixels(const CGAffineTransform& t, const CGRect& r) {
    // Any turn or skew rules out whole pixels.
    if (t.b != 0 || t.c != 0) return false;
    CGPoint a = t.apply(r.origin), b = t.apply(CGPoint{r.maxX(), r.maxY()});
    // Both corners must land on integers in device space.
    for (double v : {a.x, a.y, b.x, b.y})
        if (v != std::floor(v)) return false;
    return true;
}

// Larger rasters of a layer's own drawing are not kept: such a layer draws straight into the frame.
constexpr double kLargestRaster = 2048.0 * 2048.0;
}  // namespace

bool CALayer::drawsPart(Part part) const {
    CGRect b = CGRectStandardize(bounds_);
    // The border part needs a positive width, a visible colour and a non-empty bounds.
    if (part == Part::above) return borderWidth_ > 0 && borderColor_ && !borderColor_->isClear() && !b.isEmpty();
    // The background part draws a shown background or contents within non-empty bounds, or a shape
    // anywhere.
    return (!b.isEmpty() && (showsBackground() || contents_)) || !CGRectIsNull(shapeExtent());
}

CGRect CALayer::partExtent(Part part) const {
    CGRect b = CGRectStandardize(bounds_);
    if (part == Part::above) return b;
    return CGRectUnion(showsBackground() || contents_ ? b : CGRectNull, shapeExtent());
}

bool CALayer::partOnPixels(Part part, const CGAffineTransform& ctm) const {
    CGRect b = CGRectStandardize(bounds_);
    // Rounded corners or bounds off the pixel grid always go through a raster.
    if (cornerRadius_ > 0 || !onPixels(ctm, b)) return false;
    // A shape may draw curves, so a background part with one is never taken as whole pixels.
    if (part == Part::below) return CGRectIsNull(shapeExtent());
    CGFloat width = std::min(borderWidth_, std::min(b.size.width, b.size.height));
    // The border's inner edge must land on whole pixels too: bounds 0 to 10 at identity with width
    // 1.5 give an inner edge at 1.5, so no.
    return onPixels(ctm, CGRectInset(b, width, width));
}

bool CALayer::partReplaces(Part part, const CGAffineTransform& ctm) const {
    // Only a background on whole pixels can replace the pixels under it.
    return part == Part::below && showsBackground() && !CGRectStandardize(bounds_).isEmpty() && partOnPixels(part, ctm);
}

void CALayer::drawPart(CGContext& ctx, Part part, bool replacing) {
    CGRect b = CGRectStandardize(bounds_);
    bool rounded = cornerRadius_ > 0;
    if (part == Part::below) {
        if (showsBackground() && !b.isEmpty()) {
            ctx.setFillColor(*backgroundColor_);
            ctx.beginPath();
            ctx.addPath(CARoundedRectPath(b, rounded ? cornerRadius_ : 0, maskedCorners_));
            if (replacing) {
                ctx.saveGState();
                // Copy mode writes the colour over what lies under it; renderPart uses this only
                // once the rest of the region has been cleared.
                ctx.setBlendMode(CGBlendMode::copy);
            }
            ctx.fillPath();
            if (replacing) ctx.restoreGState();
        }
        if (contents_ && !b.isEmpty()) ctx.drawUpright(*contents_, b);
        renderShape(ctx);
        return;
    }
    // The stroke is centred half a width inside the bounds, its width capped by the shorter side:
    // a 10 by 4 layer with border 6 gets half = 2 and a stroke 4 wide.
    CGFloat half = std::min(borderWidth_, std::min(b.size.width, b.size.height)) / 2;
    CGRect inner = CGRect::make(b.origin.x + half, b.origin.y + half, b.size.width - 2 * half, b.size.height - 2 * half);
    ctx.setStrokeColor(*borderColor_);
    ctx.setLineWidth(2 * half);
    ctx.beginPath();
    // The radius shrinks by half the width so the stroke's outer edge follows the layer's corner
    // radius.
    ctx.addPath(CARoundedRectPath(inner, rounded ? std::max(0.0, cornerRadius_ - half) : 0, maskedCorners_));
    ctx.strokePath();
}

void CALayer::renderPart(CGContext& ctx, Part part, const Pass& pass) {
    if (!drawsPart(part)) return;
    CGAffineTransform ctm = ctx.ctm();
    // The first drawing onto a frame yet to be cleared: a background on whole pixels replaces what
    // it covers of the clip, which gives the pixels a clearing and drawing over it would give.
    if (pass.clear && pass.clear->pending()) {
        if (partReplaces(part, ctm)) {
            PixelRegion replaced(ctm.apply(CGRectStandardize(bounds_)));
            replaced.intersect(pass.region);
            pass.clear->settle(ctx.cairo(), replaced);
            return drawPart(ctx, part, true);
        }
        // Anything else drawn first clears the whole region before it draws.
        pass.settle(ctx);
    }
    // Boxes and images on whole pixels draw the same under any clip: straight into the frame.
    if (partOnPixels(part, ctm)) return drawPart(ctx, part);
    // Anything else (curves, text, edges between pixels, turns) is drawn once into a raster on the
    // device's pixel grid and kept until the drawing or its placement within a pixel changes; the
    // frame gets a copy, so what it shows never depends on what else a frame redraws.
    double ix = std::floor(ctm.tx), iy = std::floor(ctm.ty);
    CGAffineTransform linear = ctm;
    linear.tx -= ix;
    linear.ty -= iy;
    Raster& raster = rasters_[static_cast<std::size_t>(part)];
    // The raster is remade when missing, when the content version changed, or when the scale, turn
    // or fraction of a pixel changed.
    if (!raster.image || raster.content != contentVersion_ || !(raster.linear == linear)) {
        CGRect device = CGRectIntegral(linear.apply(partExtent(part)));
        // Non-finite extents or rasters over kLargestRaster pixels draw directly instead of being
        // kept.
        if (!CGRectIsFinite(device) || device.size.width * device.size.height > kLargestRaster) return drawPart(ctx, part);
        raster = rasterOf(part, linear, device);
    }
    // A raster that could not be made draws nothing.
    if (!raster.image) return;
    cairo_t* cr = ctx.cairo();
    cairo_save(cr);
    // The raster is already on the device grid, so it is placed by whole device pixels, and
    // nearest filtering copies it pixel for pixel.
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, raster.image->cairoSurface(), ix + raster.x, iy + raster.y);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
}

std::optional<KeptRasters::Box> CALayer::boxOf(Part part, const CGAffineTransform& linear) const {
    // Describes a plain box by what it draws; rasters of equal boxes are shared through
    // KeptRasters.
    KeptRasters::Box box{static_cast<int>(part), CGRectStandardize(bounds_), cornerRadius_, maskedCorners_, std::nullopt, std::nullopt, 0, linear};
    if (part == Part::above) {
        box.stroke = borderColor_;
        box.lineWidth = borderWidth_;
        return box;
    }
    // A background part with contents or a shape is not a plain box and is never shared.
    if (contents_ || !CGRectIsNull(shapeExtent())) return std::nullopt;
    box.fill = backgroundColor_;
    return box;
}

CALayer::Raster CALayer::rasterOf(Part part, const CGAffineTransform& linear, const CGRect& device) {
    std::optional<KeptRasters::Box> box = boxOf(part, linear);
    if (box)
        if (auto kept = KeptRasters::find(*box)) return Raster{contentVersion_, linear, kept->x, kept->y, kept->image};
    Raster made{contentVersion_, linear, static_cast<int>(device.origin.x), static_cast<int>(device.origin.y), nullptr};
    auto drawing = CGContext::makeBitmap(static_cast<int>(device.size.width), static_cast<int>(device.size.height));
    if (!drawing) return made;
    CGAffineTransform placed = linear;
    // The drawing is shifted so the device extent's corner becomes the raster's origin.
    placed.tx -= device.origin.x;
    placed.ty -= device.origin.y;
    drawing->setCTM(placed);
    drawPart(*drawing, part);
    made.image = drawing->takeImage();
    // Only plain boxes are kept for other layers; other rasters live in this layer's own slots.
    if (box && made.image) KeptRasters::keep(*box, {made.x, made.y, made.image});
    return made;
}

void CALayer::render(CGContext& ctx) {
    if (hidden_) return;
    ctx.saveGState();
    // Draws the layer in its own bounds space with no placement of its own, with no renderer,
    // clearing or skipping.
    ctx.translateBy(-bounds_.origin.x, -bounds_.origin.y);
    if (geometryFlipped_) {
        ctx.translateBy(0, bounds_.origin.y * 2 + bounds_.size.height);
        ctx.scaleBy(1, -1);
    }
    renderRegion(ctx, deviceOf(ctx), nullptr, 0, nullptr);
    ctx.restoreGState();
}

void CALayer::renderInOwnSpace(CGContext& ctx) { renderRegion(ctx, deviceOf(ctx), nullptr, 0, nullptr); }

void CALayer::renderRegion(CGContext& ctx, const PixelRegion& region, const CARenderer* renderer, std::uint64_t measure, std::size_t* composited) {
    if (hidden_ || region.isEmpty()) return;
    // Held for the whole pass, so every animation in the tree reads the same time.
    FrozenTime time;
    ctx.saveGState();
    // A renderer draws its frames over older ones: the region is clear only once drawn.
    std::optional<PendingClear> clear;
    // Only a renderer's target holds an older frame that must be cleared.
    if (renderer) clear.emplace(region);
    const Pass pass{region, renderer, measure, composited, clear ? &*clear : nullptr};
    renderBody(ctx, pass);
    pass.settle(ctx);  // a tree that drew nothing there
    ctx.restoreGState();
}

void CALayer::renderPlaced(CGContext& ctx, const Pass& pass) {
    // This is where a sublayer is placed in its superlayer; hidden, transparent or skipped trees
    // draw nothing.
    if (hidden_ || shownOpacity() <= 0 || pass.skips(*this)) return;
    ctx.saveGState();
    applyPlacement(ctx);
    renderBody(ctx, pass);
    ctx.restoreGState();
}

void CALayer::renderBody(CGContext& ctx, const Pass& pass) {
    // Pending contents are drawn before use, which may run the delegate.
    displayIfNeeded();
    cairo_t* cr = ctx.cairo();
    float opacity = shownOpacity();
    bool faded = opacity < 1;
    // A plain shape mask is a clip; any other mask composites through its alpha.
    std::optional<CGPath> maskPath = mask_ ? mask_->simpleMaskPath() : std::nullopt;
    // What is drawn into a group reaches the target only as the group is painted over it.
    bool grouped = faded || !filters_.empty() || (mask_ && !maskPath);
    // Groups composite over the target, so it must be clear before one is painted.
    if (grouped) pass.settle(ctx);
    if (faded) cairo_push_group(cr);
    if (!filters_.empty()) cairo_push_group(cr);
    // Inside a group, drawing starts on a transparent group, so nothing there needs clearing.
    const Pass inner{pass.region, pass.renderer, pass.measure, pass.composited, grouped ? nullptr : pass.clear};
    if (maskPath) {
        // The mask path is placed where the mask layer would be drawn.
        drawClipped(ctx, inner, *maskPath, mask_->simpleMaskFillRule(), [&] { mask_->applyPlacement(ctx); },
                    [&](const PixelRegion& part) { renderMasked(ctx, inner.within(part)); });
    } else {
        renderMasked(ctx, inner);
    }
    // The filter group is pushed last and popped first, so opacity then fades the filtered result.
    if (!filters_.empty()) applyFilters(ctx);
    if (faded) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, opacity);
    }
}

void CALayer::renderMasked(CGContext& ctx, const Pass& pass) {
    cairo_t* cr = ctx.cairo();
    bool masked = mask_ && !mask_->simpleMaskPath();
    // A mask that is not a plain path needs the content in a group of its own.
    if (masked) cairo_push_group(cr);
    if (masksToBounds_) {
        CGRect b = CGRectStandardize(bounds_);
        CGPath outline = cornerRadius_ > 0 ? CARoundedRectPath(b, cornerRadius_, maskedCorners_) : [&] {
            CGPath p;
            p.addRect(b);
            return p;
        }();
        // The layer's own outline clips its content and sublayers, with smooth edges from
        // drawClipped.
        drawClipped(ctx, pass, outline, CGPathFillRule::winding, [] {}, [&](const PixelRegion& part) { renderContent(ctx, pass.within(part)); });
    } else {
        renderContent(ctx, pass);
    }
    if (masked) {
        // The content is painted through the alpha of the mask layer as the mask would draw.
        cairo_pattern_t* content = cairo_pop_group(cr);
        cairo_push_group(cr);
        mask_->renderPlaced(ctx, pass.within(pass.region));
        cairo_pattern_t* alpha = cairo_pop_group(cr);
        cairo_set_source(cr, content);
        cairo_mask(cr, alpha);
        cairo_pattern_destroy(alpha);
        cairo_pattern_destroy(content);
    }
}

void CALayer::renderContent(CGContext& ctx, const Pass& pass) {
    if (pass.composited) ++*pass.composited;
    renderPart(ctx, Part::below, pass);
    // A copy of the list is walked, so drawing that changes the sublayers does not break the loop.
    for (const auto& sublayer : std::vector<std::shared_ptr<CALayer>>(sublayers_)) sublayer->renderPlaced(ctx, pass);
    renderPart(ctx, Part::above, pass);
}

void CALayer::applyFilters(CGContext& ctx) {
    cairo_t* cr = ctx.cairo();
    cairo_pattern_t* group = cairo_pop_group(cr);
    cairo_surface_t* surface = nullptr;
    // Only groups backed by a surface have pixels to filter; others are painted as they are.
    if (cairo_pattern_get_surface(group, &surface) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(surface);
        // Mapping gives direct access to the pixels; each filter then works on them in place, in
        // order.
        cairo_surface_t* image = cairo_surface_map_to_image(surface, nullptr);
        if (cairo_image_surface_get_format(image) == CAIRO_FORMAT_ARGB32) {
            auto* pixels = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(image));
            for (const auto& filter : filters_)
                filter->filterPixels(pixels, cairo_image_surface_get_width(image), cairo_image_surface_get_height(image),
                                     cairo_image_surface_get_stride(image));
            // cairo is told the pixels changed before the image is unmapped.
            cairo_surface_mark_dirty(image);
        }
        cairo_surface_unmap_image(surface, image);
    }
    // The group is painted back whether or not filters ran.
    cairo_set_source(cr, group);
    cairo_paint(cr);
    cairo_pattern_destroy(group);
}

}  // namespace mac
