#include "AppKit/NSGradient.h"

#include <cmath>

#include "AppKit/NSGraphicsContext.h"

namespace mac {

MAC_OBJECT_IMPL(NSGradient, NSObject)

std::shared_ptr<NSGradient> NSGradient::make(const NSColorRef& starting, const NSColorRef& ending) {
    return make(std::vector<NSColorRef>{starting, ending}, {0, 1});
}

std::shared_ptr<NSGradient> NSGradient::make(const std::vector<NSColorRef>& colors, const std::vector<CGFloat>& locations) {
    if (colors.empty() || (!locations.empty() && locations.size() != colors.size())) return nullptr;
    for (const auto& c : colors)
        if (!c) return nullptr;
    auto g = alloc<NSGradient>();
    g->colors_ = colors;
    g->locations_ = locations;
    return g;
}

CGGradient NSGradient::resolved() const {
    std::vector<CGColor> colors;
    for (const auto& c : colors_) colors.push_back(c->cgColor());
    return CGGradient::make(colors, locations_);
}

void NSGradient::drawFromPoint(CGPoint start, CGPoint end, unsigned options) const {
    auto ctx = NSGraphicsContext::currentContext();
    if (ctx) ctx->cgContext().drawLinearGradient(resolved(), start, end, options);
}

void NSGradient::drawInRect(const CGRect& rect, CGFloat angle) const {
    auto path = NSBezierPath::bezierPathWithRect(rect);
    drawInBezierPath(*path, angle);
}

void NSGradient::drawInBezierPath(const NSBezierPath& path, CGFloat angle) const {
    auto ctx = NSGraphicsContext::currentContext();
    if (!ctx || path.isEmpty() || !std::isfinite(angle)) return;
    CGRect box = path.bounds();
    // The gradient runs through the box's centre along the angle, reaching its corners.
    CGFloat radians = angle * M_PI / 180, dx = std::cos(radians), dy = std::sin(radians);
    CGFloat half = (std::fabs(dx) * box.size.width + std::fabs(dy) * box.size.height) / 2;
    CGPoint centre{box.midX(), box.midY()};
    CGContext& cg = ctx->cgContext();
    cg.saveGState();
    path.addClip();
    cg.drawLinearGradient(resolved(), {centre.x - dx * half, centre.y - dy * half}, {centre.x + dx * half, centre.y + dy * half},
                          kCGGradientDrawsBeforeStartLocation | kCGGradientDrawsAfterEndLocation);
    cg.restoreGState();
}

void NSGradient::drawInBezierPathRelativeCenterPosition(const NSBezierPath& path, CGPoint relative) const {
    auto ctx = NSGraphicsContext::currentContext();
    if (!ctx || path.isEmpty() || !CGPointIsFinite(relative)) return;
    CGRect box = path.bounds();
    CGPoint centre{box.midX() + relative.x * box.size.width / 2, box.midY() + relative.y * box.size.height / 2};
    CGFloat radius = 0;
    for (CGPoint corner : {CGPoint{box.minX(), box.minY()}, CGPoint{box.maxX(), box.minY()}, CGPoint{box.minX(), box.maxY()}, CGPoint{box.maxX(), box.maxY()}})
        radius = std::max(radius, std::hypot(corner.x - centre.x, corner.y - centre.y));
    CGContext& cg = ctx->cgContext();
    cg.saveGState();
    path.addClip();
    cg.drawRadialGradient(resolved(), centre, 0, centre, radius, kCGGradientDrawsBeforeStartLocation | kCGGradientDrawsAfterEndLocation);
    cg.restoreGState();
}

}  // namespace mac
