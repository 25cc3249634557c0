#include "AppKit/NSBezierPath.h"

#include <cmath>

#include "AppKit/NSGraphicsContext.h"

namespace mac {

MAC_OBJECT_IMPL(NSBezierPath, NSObject)

std::shared_ptr<NSBezierPath> NSBezierPath::bezierPath() { return alloc<NSBezierPath>(); }

std::shared_ptr<NSBezierPath> NSBezierPath::bezierPathWithRect(const CGRect& rect) {
    auto path = bezierPath();
    path->appendBezierPathWithRect(rect);
    return path;
}

namespace {
// Appends a Core Graphics path's elements (lines and cubics after conversion).
void appendCG(NSBezierPath& path, const CGPath& cg) {
    cg.apply([&](const CGPathElement& e) {
        switch (e.type) {
            case CGPathElementType::moveToPoint: path.moveToPoint(e.points[0]); break;
            case CGPathElementType::addLineToPoint: path.lineToPoint(e.points[0]); break;
            case CGPathElementType::addCurveToPoint: path.curveToPoint(e.points[2], e.points[0], e.points[1]); break;
            case CGPathElementType::addQuadCurveToPoint: break;  // never made by the shapes below
            case CGPathElementType::closeSubpath: path.closePath(); break;
        }
    });
}
}  // namespace

std::shared_ptr<NSBezierPath> NSBezierPath::bezierPathWithOvalInRect(const CGRect& rect) {
    auto path = bezierPath();
    CGPath cg;
    cg.addEllipse(rect);
    appendCG(*path, cg);
    return path;
}

std::shared_ptr<NSBezierPath> NSBezierPath::bezierPathWithRoundedRect(const CGRect& rect, CGFloat xRadius, CGFloat yRadius) {
    auto path = bezierPath();
    CGPath cg;
    cg.addRoundedRect(rect, xRadius, yRadius);
    appendCG(*path, cg);
    return path;
}

void NSBezierPath::moveToPoint(CGPoint p) {
    if (CGPointIsFinite(p)) elements_.push_back({NSBezierPathElement::moveTo, {p}});
}

void NSBezierPath::lineToPoint(CGPoint p) {
    if (CGPointIsFinite(p)) elements_.push_back({NSBezierPathElement::lineTo, {p}});
}

void NSBezierPath::curveToPoint(CGPoint end, CGPoint c1, CGPoint c2) {
    if (CGPointIsFinite(end) && CGPointIsFinite(c1) && CGPointIsFinite(c2)) elements_.push_back({NSBezierPathElement::curveTo, {c1, c2, end}});
}

void NSBezierPath::closePath() { elements_.push_back({NSBezierPathElement::closePath, {}}); }

void NSBezierPath::appendBezierPath(const NSBezierPath& other) {
    auto copy = other.elements_;  // other may be this path
    elements_.insert(elements_.end(), copy.begin(), copy.end());
}

void NSBezierPath::appendBezierPathWithRect(const CGRect& rect) {
    CGPath cg;
    cg.addRect(rect);
    appendCG(*this, cg);
}

void NSBezierPath::appendBezierPathWithArcWithCenter(CGPoint center, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise) {
    // The arc continues this path: it starts from the current point when there is one.
    CGPath cg = cgPath();
    std::size_t before = cg.elements().size();
    cg.addArc(center, radius, startAngle * M_PI / 180, endAngle * M_PI / 180, clockwise);
    for (std::size_t i = before; i < cg.elements().size(); ++i) {
        const auto& e = cg.elements()[i];
        if (e.type == CGPathElementType::moveToPoint) moveToPoint(e.points[0]);
        if (e.type == CGPathElementType::addLineToPoint) lineToPoint(e.points[0]);
        if (e.type == CGPathElementType::addCurveToPoint) curveToPoint(e.points[2], e.points[0], e.points[1]);
    }
}

NSBezierPathElement NSBezierPath::elementAtIndex(std::size_t index, CGPoint* points) const {
    if (index >= elements_.size()) return NSBezierPathElement::closePath;
    const Element& e = elements_[index];
    int count = e.type == NSBezierPathElement::curveTo ? 3 : e.type == NSBezierPathElement::closePath ? 0 : 1;
    if (points)
        for (int i = 0; i < count; ++i) points[i] = e.points[i];
    return e.type;
}

CGRect NSBezierPath::bounds() const {
    CGRect box = cgPath().boundingBox();
    return CGRectIsNull(box) ? CGRectZero : box;
}

bool NSBezierPath::containsPoint(CGPoint p) const {
    return cgPath().contains(p, windingRule_ == NSWindingRule::evenOdd ? CGPathFillRule::evenOdd : CGPathFillRule::winding);
}

void NSBezierPath::setLineWidth(CGFloat width) {
    if (std::isfinite(width) && width >= 0) lineWidth_ = width;
}

CGPath NSBezierPath::cgPath() const {
    CGPath path;
    for (const auto& e : elements_) {
        switch (e.type) {
            case NSBezierPathElement::moveTo: path.move(e.points[0]); break;
            case NSBezierPathElement::lineTo: path.addLine(e.points[0]); break;
            case NSBezierPathElement::curveTo: path.addCurve(e.points[2], e.points[0], e.points[1]); break;
            case NSBezierPathElement::closePath: path.closeSubpath(); break;
        }
    }
    return path;
}

void NSBezierPath::fill() const {
    auto ctx = NSGraphicsContext::currentContext();
    if (!ctx) return;
    ctx->cgContext().beginPath();
    ctx->cgContext().addPath(cgPath());
    ctx->cgContext().fillPath(windingRule_ == NSWindingRule::evenOdd ? CGPathFillRule::evenOdd : CGPathFillRule::winding);
}

void NSBezierPath::stroke() const {
    auto ctx = NSGraphicsContext::currentContext();
    if (!ctx) return;
    CGContext& cg = ctx->cgContext();
    cg.saveGState();
    cg.setLineWidth(lineWidth_);
    cg.beginPath();
    cg.addPath(cgPath());
    cg.strokePath();
    cg.restoreGState();
}

void NSBezierPath::addClip() const {
    auto ctx = NSGraphicsContext::currentContext();
    if (!ctx) return;
    ctx->cgContext().beginPath();
    ctx->cgContext().addPath(cgPath());
    ctx->cgContext().clip(windingRule_ == NSWindingRule::evenOdd ? CGPathFillRule::evenOdd : CGPathFillRule::winding);
}

}  // namespace mac
