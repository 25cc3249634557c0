#pragma once

#include "CoreGraphics/CGGeometry.h"

namespace mac {

// x' = a·x + c·y + tx, y' = b·x + d·y + ty, as Core Graphics writes it.
struct CGAffineTransform {
    CGFloat a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static CGAffineTransform identity() { return {}; }
    static CGAffineTransform translation(CGFloat x, CGFloat y) { return {1, 0, 0, 1, x, y}; }
    static CGAffineTransform scale(CGFloat sx, CGFloat sy) { return {sx, 0, 0, sy, 0, 0}; }

    bool isIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }
    // This transform followed by t (CGAffineTransformConcat(self, t)).
    CGAffineTransform concatenating(const CGAffineTransform& t) const;
    CGPoint apply(const CGPoint& p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // The bounding box of the transformed rectangle.
    CGRect apply(const CGRect& r) const;
    bool operator==(const CGAffineTransform&) const = default;
};

}  // namespace mac
