#include "QuartzCore/CALayer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace mac {

MAC_OBJECT_IMPL(CALayer, NSObject)

namespace {
bool validRect(const CGRect& r) { return CGRectIsFinite(r) && !CGRectIsNull(r); }
}  // namespace

CGPath CARoundedRectPath(const CGRect& rect, CGFloat radius, unsigned corners) {
    CGPath path;
    if (!validRect(rect)) return path;
    CGRect r = CGRectStandardize(rect);
    CGFloat limit = std::min(r.size.width, r.size.height) / 2;
    CGFloat rr = std::isfinite(radius) ? std::clamp(radius, 0.0, limit) : 0;
    if (rr == 0 || (corners & kCALayerAllCorners) == 0) {
        path.addRect(r);
        return path;
    }
    auto at = [&](unsigned bit) { return (corners & bit) ? rr : 0.0; };
    CGFloat r00 = at(kCALayerMinXMinYCorner), r10 = at(kCALayerMaxXMinYCorner), r11 = at(kCALayerMaxXMaxYCorner),
            r01 = at(kCALayerMinXMaxYCorner);
    constexpr CGFloat k = 0.5522847498307936;  // control distance of a quarter circle
    CGFloat x0 = r.minX(), x1 = r.maxX(), y0 = r.minY(), y1 = r.maxY();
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

void CALayer::changed() {
    const CALayer* layer = this;
    std::shared_ptr<CALayer> hold;  // keeps each step alive while walking up
    while (true) {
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
    if (resized) needsDisplay_ = needsDisplay_ || static_cast<bool>(contents_);
    changed();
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
    return CGRect::make(position_.x - anchorPoint_.x * bounds_.size.width, position_.y - anchorPoint_.y * bounds_.size.height,
                        bounds_.size.width, bounds_.size.height);
}

void CALayer::setFrame(const CGRect& frame) {
    if (!validRect(frame)) return;
    setBounds(CGRect{bounds_.origin, frame.size});
    setPosition({frame.origin.x + anchorPoint_.x * frame.size.width, frame.origin.y + anchorPoint_.y * frame.size.height});
}

void CALayer::setGeometryFlipped(bool flipped) {
    if (flipped == geometryFlipped_) return;
    geometryFlipped_ = flipped;
    needsDisplay_ = needsDisplay_ || static_cast<bool>(contents_);
    changed();
}

bool CALayer::contentsAreFlipped() const {
    bool flipped = geometryFlipped_;
    for (auto up = superlayer_.lock(); up; up = up->superlayer_.lock()) flipped = flipped != up->geometryFlipped_;
    return flipped;
}

void CALayer::setContentsScale(CGFloat scale) {
    if (!std::isfinite(scale) || scale <= 0 || scale == contentsScale_) return;
    contentsScale_ = scale;
    setNeedsDisplay();
}

void CALayer::setHidden(bool hidden) {
    if (hidden == hidden_) return;
    hidden_ = hidden;
    changed();
}

void CALayer::setOpacity(float opacity) {
    if (!std::isfinite(opacity)) return;
    opacity = std::clamp(opacity, 0.0f, 1.0f);
    if (opacity == opacity_) return;
    opacity_ = opacity;
    changed();
}

void CALayer::setBackgroundColor(std::optional<CGColor> color) {
    if (color == backgroundColor_) return;
    backgroundColor_ = color;
    changed();
}

void CALayer::setBorderColor(std::optional<CGColor> color) {
    if (color == borderColor_) return;
    borderColor_ = color;
    changed();
}

void CALayer::setBorderWidth(CGFloat width) {
    if (!std::isfinite(width) || width == borderWidth_) return;
    borderWidth_ = width;
    changed();
}

void CALayer::setCornerRadius(CGFloat radius) {
    if (!std::isfinite(radius) || radius == cornerRadius_) return;
    cornerRadius_ = radius;
    changed();
}

void CALayer::setMaskedCorners(unsigned corners) {
    if (corners == maskedCorners_) return;
    maskedCorners_ = corners;
    changed();
}

void CALayer::setMasksToBounds(bool masks) {
    if (masks == masksToBounds_) return;
    masksToBounds_ = masks;
    changed();
}

void CALayer::setMask(std::shared_ptr<CALayer> mask) {
    if (mask == mask_ || mask.get() == this) return;
    if (mask_) mask_->maskOwner_.reset();
    if (mask) {
        mask->removeFromSuperlayer();  // a mask lives outside every tree
        mask->maskOwner_ = self<CALayer>();
    }
    mask_ = std::move(mask);
    changed();
}

void CALayer::setContents(CGImageRef image) {
    contents_ = std::move(image);
    backingStore_ = false;
    needsDisplay_ = false;
    changed();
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
    if (!d || !d->drawsLayerContent(*this)) {
        // A delegate that stopped drawing leaves no stale backing store behind.
        if (backingStore_) {
            backingStore_ = false;
            contents_ = nullptr;
            changed();
        }
        return;
    }
    CGRect b = CGRectStandardize(bounds_);
    int w = static_cast<int>(std::ceil(b.size.width * contentsScale_)), h = static_cast<int>(std::ceil(b.size.height * contentsScale_));
    auto ctx = CGContext::makeBitmap(w, h);
    if (!ctx) {
        contents_ = nullptr;
        backingStore_ = false;
        changed();
        return;
    }
    ctx->scaleBy(contentsScale_, contentsScale_);
    if (contentsAreFlipped()) {
        ctx->translateBy(0, b.size.height);
        ctx->scaleBy(1, -1);
    }
    ctx->translateBy(-b.origin.x, -b.origin.y);
    drawInContext(ctx);
    // A delegate may find out only while drawing that it draws nothing: keep no empty store.
    contents_ = d->drawsLayerContent(*this) ? ctx->takeImage() : nullptr;
    backingStore_ = static_cast<bool>(contents_);
    changed();
}

void CALayer::drawInContext(const CGContextRef& ctx) {
    if (auto d = delegate()) d->drawLayer(*this, ctx);
}

void CALayer::adopt(const std::shared_ptr<CALayer>& layer) {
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
    for (auto up = superlayer(); up; up = up->superlayer())
        if (up == layer) return;  // would make a cycle
    if (auto owner = layer->maskOwner_.lock()) owner->setMask(nullptr);
    auto hold = layer;
    if (auto old = layer->superlayer()) old->detach(layer);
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
    detach(old);
    insertSublayer(replacement, index);
}

CGPoint CALayer::convertToSuperlayer(CGPoint p) const {
    CGRect f = frame();
    CGFloat y = geometryFlipped_ ? bounds_.origin.y * 2 + bounds_.size.height - p.y : p.y;
    return {f.origin.x + p.x - bounds_.origin.x, f.origin.y + y - bounds_.origin.y};
}

CGPoint CALayer::convertFromSuperlayer(CGPoint p) const {
    CGRect f = frame();
    CGFloat y = p.y - f.origin.y + bounds_.origin.y;
    if (geometryFlipped_) y = bounds_.origin.y * 2 + bounds_.size.height - y;
    return {p.x - f.origin.x + bounds_.origin.x, y};
}

bool CALayer::hasOnlyOwnContent() const {
    return !hidden_ && opacity_ == 1 && !contents_ && sublayers_.empty() && !mask_ && (!backgroundColor_ || backgroundColor_->isClear()) &&
           (borderWidth_ <= 0 || !borderColor_ || borderColor_->isClear());
}

void CALayer::applyPlacement(CGContext& ctx) const {
    CGRect f = frame();
    ctx.translateBy(f.origin.x - bounds_.origin.x, f.origin.y - bounds_.origin.y);
    if (geometryFlipped_) {
        ctx.translateBy(0, bounds_.origin.y * 2 + bounds_.size.height);
        ctx.scaleBy(1, -1);
    }
}

void CALayer::render(CGContext& ctx) {
    if (hidden_) return;
    ctx.saveGState();
    ctx.translateBy(-bounds_.origin.x, -bounds_.origin.y);
    if (geometryFlipped_) {
        ctx.translateBy(0, bounds_.origin.y * 2 + bounds_.size.height);
        ctx.scaleBy(1, -1);
    }
    renderBody(ctx);
    ctx.restoreGState();
}

void CALayer::renderInOwnSpace(CGContext& ctx) {
    if (hidden_) return;
    ctx.saveGState();
    renderBody(ctx);
    ctx.restoreGState();
}

void CALayer::renderPlaced(CGContext& ctx) {
    if (hidden_ || opacity_ <= 0) return;
    ctx.saveGState();
    applyPlacement(ctx);
    renderBody(ctx);
    ctx.restoreGState();
}

void CALayer::renderBody(CGContext& ctx) {
    displayIfNeeded();
    cairo_t* cr = ctx.cairo();
    bool faded = opacity_ < 1;
    if (faded) cairo_push_group(cr);
    // A plain shape mask is a clip; any other mask composites through its alpha.
    std::optional<CGPath> maskPath = mask_ ? mask_->simpleMaskPath() : std::nullopt;
    bool masked = mask_ && !maskPath;
    if (maskPath) {
        ctx.saveGState();
        mask_->applyPlacement(ctx);
        ctx.beginPath();
        ctx.addPath(*maskPath);
        ctx.restoreGState();  // the path stays where it was placed
        ctx.clip(mask_->simpleMaskFillRule());
    }
    if (masked) cairo_push_group(cr);

    CGRect b = CGRectStandardize(bounds_);
    bool rounded = cornerRadius_ > 0;
    if (masksToBounds_) {
        ctx.beginPath();
        ctx.addPath(rounded ? CARoundedRectPath(b, cornerRadius_, maskedCorners_) : [&] {
            CGPath p;
            p.addRect(b);
            return p;
        }());
        ctx.clip();
    }
    if (backgroundColor_ && !backgroundColor_->isClear() && !b.isEmpty()) {
        ctx.setFillColor(*backgroundColor_);
        ctx.beginPath();
        ctx.addPath(CARoundedRectPath(b, rounded ? cornerRadius_ : 0, maskedCorners_));
        ctx.fillPath();
    }
    if (contents_ && !b.isEmpty()) ctx.drawUpright(*contents_, b);
    renderShape(ctx);
    for (const auto& sublayer : std::vector<std::shared_ptr<CALayer>>(sublayers_)) sublayer->renderPlaced(ctx);
    if (borderWidth_ > 0 && borderColor_ && !borderColor_->isClear() && !b.isEmpty()) {
        CGFloat half = std::min(borderWidth_, std::min(b.size.width, b.size.height)) / 2;
        CGRect inner = CGRect::make(b.origin.x + half, b.origin.y + half, b.size.width - 2 * half, b.size.height - 2 * half);
        ctx.setStrokeColor(*borderColor_);
        ctx.setLineWidth(2 * half);
        ctx.beginPath();
        ctx.addPath(CARoundedRectPath(inner, rounded ? std::max(0.0, cornerRadius_ - half) : 0, maskedCorners_));
        ctx.strokePath();
    }

    if (masked) {
        cairo_pattern_t* content = cairo_pop_group(cr);
        cairo_push_group(cr);
        mask_->renderPlaced(ctx);
        cairo_pattern_t* alpha = cairo_pop_group(cr);
        cairo_set_source(cr, content);
        cairo_mask(cr, alpha);
        cairo_pattern_destroy(alpha);
        cairo_pattern_destroy(content);
    }
    if (faded) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, opacity_);
    }
}

}  // namespace mac
