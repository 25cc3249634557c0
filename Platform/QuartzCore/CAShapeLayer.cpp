#include "QuartzCore/CAShapeLayer.h"

#include <cmath>

namespace mac {

MAC_OBJECT_IMPL(CAShapeLayer, CALayer)

std::shared_ptr<CAShapeLayer> CAShapeLayer::make() { return alloc<CAShapeLayer>(); }

void CAShapeLayer::setPath(std::optional<CGPath> path) {
    if (path == path_) return;
    path_ = std::move(path);
    changed();
}

void CAShapeLayer::setFillColor(std::optional<CGColor> color) {
    if (color == fillColor_) return;
    fillColor_ = color;
    changed();
}

void CAShapeLayer::setStrokeColor(std::optional<CGColor> color) {
    if (color == strokeColor_) return;
    strokeColor_ = color;
    changed();
}

void CAShapeLayer::setLineWidth(CGFloat width) {
    if (!std::isfinite(width) || width < 0 || width == lineWidth_) return;
    lineWidth_ = width;
    changed();
}

void CAShapeLayer::setFillRule(const std::string& rule) {
    if (rule == fillRule_) return;
    fillRule_ = rule;
    changed();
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

std::optional<CGPath> CAShapeLayer::simpleMaskPath() const {
    bool opaqueFill = fillColor_ && fillColor_->alpha() == 1;
    bool noStroke = !strokeColor_ || strokeColor_->isClear() || lineWidth_ <= 0;
    if (!path_ || !opaqueFill || !noStroke || !hasOnlyOwnContent()) return std::nullopt;
    return path_;
}

CGPathFillRule CAShapeLayer::simpleMaskFillRule() const { return cgFillRule(); }

}  // namespace mac
