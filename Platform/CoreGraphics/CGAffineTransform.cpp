#include "CoreGraphics/CGAffineTransform.h"

#include <cmath>

namespace mac {

CGAffineTransform CGAffineTransform::concatenating(const CGAffineTransform& t) const {
    return {a * t.a + b * t.c,           a * t.b + b * t.d,           c * t.a + d * t.c,
            c * t.b + d * t.d,           tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
}

CGRect CGAffineTransform::apply(const CGRect& r) const {
    if (CGRectIsNull(r)) return r;
    CGPoint p[4] = {apply(CGPoint{r.minX(), r.minY()}), apply(CGPoint{r.maxX(), r.minY()}), apply(CGPoint{r.minX(), r.maxY()}),
                    apply(CGPoint{r.maxX(), r.maxY()})};
    CGFloat x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const auto& q : p) {
        x0 = std::min(x0, q.x), x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
    }
    return CGRect::make(x0, y0, x1 - x0, y1 - y0);
}

}  // namespace mac
