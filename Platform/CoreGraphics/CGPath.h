#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "CoreGraphics/CGAffineTransform.h"
#include "CoreGraphics/CGGeometry.h"

typedef struct _cairo cairo_t;

namespace mac {

enum class CGPathElementType { moveToPoint = 0, addLineToPoint = 1, addQuadCurveToPoint = 2, addCurveToPoint = 3, closeSubpath = 4 };
enum class CGPathFillRule { winding = 0, evenOdd = 1 };

// One element with its points: 1 for a move or line, 2 for a quadratic curve (control, end), 3 for
// a cubic curve (control 1, control 2, end), none for a close.
struct CGPathElement {
    CGPathElementType type = CGPathElementType::moveToPoint;
    CGPoint points[3];
    int pointCount() const;
};

// A path as Core Graphics keeps it: subpaths of lines and curves in user-space coordinates. A value:
// copies are independent, so a layer's path never changes behind its back. Non-finite points are
// dropped, so a path is always safe to draw.
class CGPath {
public:
    CGPath() = default;

    void move(CGPoint to);
    void addLine(CGPoint to);  // starts a subpath when there is no current point
    void addQuadCurve(CGPoint to, CGPoint control);
    void addCurve(CGPoint to, CGPoint control1, CGPoint control2);
    void closeSubpath();
    void addRect(const CGRect& rect);
    void addRoundedRect(const CGRect& rect, CGFloat cornerWidth, CGFloat cornerHeight);
    void addEllipse(const CGRect& rect);
    // An arc of a circle from one angle to another (radians, counter-clockwise in a y-up space
    // unless `clockwise`), joined by a line from the current point.
    void addArc(CGPoint center, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise);
    void addPath(const CGPath& other, const CGAffineTransform& transform = {});

    bool isEmpty() const { return elements_.empty(); }
    const std::vector<CGPathElement>& elements() const { return elements_; }
    void apply(const std::function<void(const CGPathElement&)>& visit) const;
    // The box of every point, control points included (CGPathGetBoundingBox); null when empty.
    CGRect boundingBox() const;
    bool contains(CGPoint point, CGPathFillRule rule = CGPathFillRule::winding) const;

    // Replays the path into cairo's current path (after whatever is there).
    void addToCairo(cairo_t* cr) const;

    bool operator==(const CGPath&) const;

private:
    void push(CGPathElementType type, std::initializer_list<CGPoint> points);
    std::vector<CGPathElement> elements_;
    CGPoint subpathStart_;
    bool hasCurrent_ = false;
};

using CGMutablePath = CGPath;

}  // namespace mac
