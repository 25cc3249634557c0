/*
 * Holds a path with fill and stroke settings and draws them, reports the device-free area they
 * cover, and offers the path as a plain mask when it draws an opaque fill alone. Each setter
 * returns early on an equal value and otherwise calls contentChanged(). shapeExtent() caches
 * measureExtent() against contentVersion(), so the extent is measured again only after such a
 * change.
 */
#include "QuartzCore/CAShapeLayer.h"

#include <cairo.h>

#include <cmath>

namespace mac {

MAC_OBJECT_IMPL(CAShapeLayer, CALayer)

std::shared_ptr<CAShapeLayer> CAShapeLayer::make() { return alloc<CAShapeLayer>(); }

void CAShapeLayer::setPath(std::optional<CGPath> path) {
    if (path == path_) return;
    path_ = std::move(path);
    contentChanged();
}

void CAShapeLayer::setFillColor(std::optional<CGColor> color) {
    if (color == fillColor_) return;
    fillColor_ = color;
    contentChanged();
}

void CAShapeLayer::setStrokeColor(std::optional<CGColor> color) {
    if (color == strokeColor_) return;
    strokeColor_ = color;
    contentChanged();
}

void CAShapeLayer::setLineWidth(CGFloat width) {
    // Non-finite or negative widths are refused; zero is kept and turns the stroke off in both
    // drawing and measuring.
    if (!std::isfinite(width) || width < 0 || width == lineWidth_) return;
    lineWidth_ = width;
    contentChanged();
}

// Any text is stored, but only kCAFillRuleEvenOdd gives even-odd filling; every other value fills
// by winding.
void CAShapeLayer::setFillRule(const std::string& rule) {
    if (rule == fillRule_) return;
    fillRule_ = rule;
    contentChanged();
}

void CAShapeLayer::renderShape(CGContext& ctx) {
    if (!path_ || path_->isEmpty()) return;
    if (fillColor_ && !fillColor_->isClear()) {
        ctx.setFillColor(*fillColor_);
        ctx.beginPath();
        ctx.addPath(*path_);
        ctx.fillPath(cgFillRule());
    }
    if (strokeColor_ && !strokeColor_->isClear() && lineWidth_ > 0) {
        ctx.setStrokeColor(*strokeColor_);
        ctx.setLineWidth(lineWidth_);
        ctx.beginPath();
        ctx.addPath(*path_);
        ctx.strokePath();
    }
}

CGRect CAShapeLayer::shapeExtent() const {
    // extentVersion_ starts at the largest 64-bit value, so the first call measures unless
    // contentVersion() already holds that value.
    if (extentVersion_ != contentVersion()) {
        extent_ = measureExtent();
        extentVersion_ = contentVersion();
    }
    return extent_;
}

CGRect CAShapeLayer::measureExtent() const {
    // Null whenever nothing would be drawn, matching the cases in which renderShape returns
    // without painting.
    if (!path_ || path_->isEmpty()) return CGRectNull;
    bool fills = fillColor_ && !fillColor_->isClear();
    bool strokes = strokeColor_ && !strokeColor_->isClear() && lineWidth_ > 0;
    if (!fills && !strokes) return CGRectNull;
    // What cairo would touch, joins and caps included, from a context that draws nothing.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(surface);
    path_->addToCairo(cr);
    double x0, y0, x1, y1;
    cairo_path_extents(cr, &x0, &y0, &x1, &y1);
    CGRect extent = CGRect::make(x0, y0, x1 - x0, y1 - y0);
    // Stroke extents reach past the path by half the line width, so a width of 4 adds 2 on every
    // side, or more at miter joins.
    if (strokes) {
        cairo_set_line_width(cr, lineWidth_);
        cairo_stroke_extents(cr, &x0, &y0, &x1, &y1);
        extent = CGRectUnion(extent, CGRect::make(x0, y0, x1 - x0, y1 - y0));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return extent;
}

std::optional<CGPath> CAShapeLayer::simpleMaskPath() const {
    bool opaqueFill = fillColor_ && fillColor_->alpha() == 1;
    bool noStroke = !strokeColor_ || strokeColor_->isClear() || lineWidth_ <= 0;
    // Only an opaque fill with no stroke gives a hard-edged path mask; a layer drawing anything
    // else has its drawing used instead.
    if (!path_ || !opaqueFill || !noStroke || !hasOnlyOwnContent()) return std::nullopt;
    return path_;
}

CGPathFillRule CAShapeLayer::simpleMaskFillRule() const { return cgFillRule(); }

}  // namespace mac
