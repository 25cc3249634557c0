#include "NSViewCornerBezierPath.h"

namespace kz {

MAC_OBJECT_IMPL(NSViewCornerBezierPath, mac::NSBezierPath)

using mac::CGFloat;
using mac::CGPoint;

namespace {
CGPoint step(CGPoint p, CGPoint a, CGPoint n, CGFloat alongBy, CGFloat acrossBy, CGFloat r) {
    return {p.x + (a.x * alongBy + n.x * acrossBy) * r, p.y + (a.y * alongBy + n.y * acrossBy) * r};
}
}  // namespace

std::shared_ptr<NSViewCornerBezierPath> NSViewCornerBezierPath::make() { return alloc<NSViewCornerBezierPath>(); }

std::shared_ptr<NSViewCornerBezierPath> NSViewCornerBezierPath::make(const mac::CGRect& rect, CGFloat tl, CGFloat tr, CGFloat br, CGFloat bl) {
    auto path = make();
    const CGFloat k = path->coeff_;
    const CGFloat x = rect.origin.x, y = rect.origin.y, w = rect.size.width, h = rect.size.height;
    // The left and top edges at the rectangle's origin, the right and bottom at its width and height.
    path->moveToPoint({x + k * tl, y});
    path->lineToPoint({w - k * tr, y});
    path->addCorner({w - k * tr, y}, {1, 0}, {0, 1}, tr, 0.215);
    path->lineToPoint({w, h - k * br});
    path->addCorner({w, h - k * br}, {0, 1}, {-1, 0}, br, 0.21505);
    path->lineToPoint({x + k * bl, h});
    path->addCorner({x + k * bl, h}, {-1, 0}, {0, -1}, bl, 0.215);
    path->lineToPoint({x, y + k * tl});
    path->addCorner({x, y + k * tl}, {0, -1}, {1, 0}, tl, 0.21505);
    path->closePath();
    return path;
}

void NSViewCornerBezierPath::addCorner(CGPoint p0, CGPoint a, CGPoint n, CGFloat r, CGFloat s) {
    CGPoint p1 = step(p0, a, n, 0.77037, 0.13357, r);
    curveToPoint(p1, step(p0, a, n, 0.44576, 0, r), step(p0, a, n, 0.6074, 0.04641, r));
    CGPoint p2 = step(p1, a, n, 0.37801, 0.37801, r);
    curveToPoint(p2, step(p1, a, n, 0.16296, 0.08715, r), step(p1, a, n, 0.290086, s, r));
    CGPoint p3 = step(p2, a, n, 0.13357, 0.77037, r);
    curveToPoint(p3, step(p2, a, n, 0.08715, 0.16296, r), step(p2, a, n, 0.13357, 0.32461, r));
}

mac::CGPath NSViewCornerBezierPath::getCGPath() const {
    mac::CGPath path;
    CGPoint points[3];
    for (std::size_t i = 0; i < elementCount(); ++i) {
        switch (elementAtIndex(i, points)) {
            case mac::NSBezierPathElement::moveTo: path.move(points[0]); break;
            case mac::NSBezierPathElement::lineTo: path.addLine(points[0]); break;
            case mac::NSBezierPathElement::curveTo: path.addCurve(points[2], points[0], points[1]); break;
            case mac::NSBezierPathElement::closePath: path.closeSubpath(); break;
        }
    }
    return path;
}

}  // namespace kz
