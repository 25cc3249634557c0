#pragma once

#include <memory>
#include <vector>

#include "CoreGraphics/CGPath.h"
#include "ObjC/NSObject.h"

namespace mac {

enum class NSBezierPathElement { moveTo = 0, lineTo = 1, curveTo = 2, closePath = 3 };
enum class NSWindingRule { nonZero = 0, evenOdd = 1 };

// AppKit's path: moves, lines, cubic curves and closes, with its own line width; fill, stroke and
// clip go to the current graphics context. Non-finite points are dropped.
class NSBezierPath : public NSObject {
    MAC_OBJECT(NSBezierPath)
public:
    static std::shared_ptr<NSBezierPath> bezierPath();
    static std::shared_ptr<NSBezierPath> bezierPathWithRect(const CGRect& rect);
    static std::shared_ptr<NSBezierPath> bezierPathWithOvalInRect(const CGRect& rect);
    static std::shared_ptr<NSBezierPath> bezierPathWithRoundedRect(const CGRect& rect, CGFloat xRadius, CGFloat yRadius);

    void moveToPoint(CGPoint p);
    void lineToPoint(CGPoint p);
    void curveToPoint(CGPoint end, CGPoint controlPoint1, CGPoint controlPoint2);
    void closePath();
    void appendBezierPath(const NSBezierPath& other);
    void appendBezierPathWithRect(const CGRect& rect);
    // An arc of the circle, angles in degrees, counter-clockwise in a y-up space unless clockwise;
    // a line joins it to the current point.
    void appendBezierPathWithArcWithCenter(CGPoint center, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise = false);

    std::size_t elementCount() const { return elements_.size(); }
    // The kind of element i and its points (1 for moves and lines, 3 for curves: control 1,
    // control 2, end); closePath for an index out of range.
    NSBezierPathElement elementAtIndex(std::size_t index, CGPoint* points = nullptr) const;
    bool isEmpty() const { return elements_.empty(); }
    CGRect bounds() const;
    bool containsPoint(CGPoint p) const;

    CGFloat lineWidth() const { return lineWidth_; }
    void setLineWidth(CGFloat width);
    NSWindingRule windingRule() const { return windingRule_; }
    void setWindingRule(NSWindingRule rule) { windingRule_ = rule; }

    // The path as a Core Graphics path (the cgPath property of macOS 14).
    CGPath cgPath() const;

    void fill() const;
    void stroke() const;
    void addClip() const;

protected:
    NSBezierPath() = default;

private:
    struct Element {
        NSBezierPathElement type;
        CGPoint points[3];
    };
    std::vector<Element> elements_;
    CGFloat lineWidth_ = 1;
    NSWindingRule windingRule_ = NSWindingRule::nonZero;
};

}  // namespace mac
