#include "CoreGraphics/CGPath.h"

#include <cairo.h>

#include <cmath>

namespace mac {

namespace {
// The control-point distance of a cubic that approximates a quarter circle.
constexpr CGFloat kArcKappa = 0.5522847498307936;
}  // namespace

int CGPathElement::pointCount() const {
    switch (type) {
        case CGPathElementType::moveToPoint:
        case CGPathElementType::addLineToPoint: return 1;
        case CGPathElementType::addQuadCurveToPoint: return 2;
        case CGPathElementType::addCurveToPoint: return 3;
        case CGPathElementType::closeSubpath: return 0;
    }
    return 0;
}

void CGPath::push(CGPathElementType type, std::initializer_list<CGPoint> points) {
    for (const auto& p : points)
        if (!CGPointIsFinite(p)) return;
    CGPathElement element;
    element.type = type;
    int i = 0;
    for (const auto& p : points) element.points[i++] = p;
    elements_.push_back(element);
}

void CGPath::move(CGPoint to) {
    if (!CGPointIsFinite(to)) return;
    push(CGPathElementType::moveToPoint, {to});
    subpathStart_ = to;
    hasCurrent_ = true;
}

void CGPath::addLine(CGPoint to) {
    if (!hasCurrent_) return move(to);
    push(CGPathElementType::addLineToPoint, {to});
}

void CGPath::addQuadCurve(CGPoint to, CGPoint control) {
    if (!hasCurrent_) move(control);
    push(CGPathElementType::addQuadCurveToPoint, {control, to});
}

void CGPath::addCurve(CGPoint to, CGPoint control1, CGPoint control2) {
    if (!hasCurrent_) move(control1);
    push(CGPathElementType::addCurveToPoint, {control1, control2, to});
}

void CGPath::closeSubpath() {
    if (!hasCurrent_) return;
    elements_.push_back(CGPathElement{CGPathElementType::closeSubpath, {}});
}

void CGPath::addRect(const CGRect& rect) {
    if (!CGRectIsFinite(rect) || CGRectIsNull(rect)) return;
    CGRect r = CGRectStandardize(rect);
    move({r.minX(), r.minY()});
    addLine({r.maxX(), r.minY()});
    addLine({r.maxX(), r.maxY()});
    addLine({r.minX(), r.maxY()});
    closeSubpath();
}

void CGPath::addRoundedRect(const CGRect& rect, CGFloat cw, CGFloat ch) {
    if (!CGRectIsFinite(rect) || CGRectIsNull(rect)) return;
    CGRect r = CGRectStandardize(rect);
    cw = std::clamp(std::isfinite(cw) ? cw : 0, 0.0, r.size.width / 2);
    ch = std::clamp(std::isfinite(ch) ? ch : 0, 0.0, r.size.height / 2);
    if (cw == 0 || ch == 0) return addRect(r);
    CGFloat kx = cw * kArcKappa, ky = ch * kArcKappa;
    CGFloat x0 = r.minX(), x1 = r.maxX(), y0 = r.minY(), y1 = r.maxY();
    move({x0 + cw, y0});
    addLine({x1 - cw, y0});
    addCurve({x1, y0 + ch}, {x1 - cw + kx, y0}, {x1, y0 + ch - ky});
    addLine({x1, y1 - ch});
    addCurve({x1 - cw, y1}, {x1, y1 - ch + ky}, {x1 - cw + kx, y1});
    addLine({x0 + cw, y1});
    addCurve({x0, y1 - ch}, {x0 + cw - kx, y1}, {x0, y1 - ch + ky});
    addLine({x0, y0 + ch});
    addCurve({x0 + cw, y0}, {x0, y0 + ch - ky}, {x0 + cw - kx, y0});
    closeSubpath();
}

void CGPath::addEllipse(const CGRect& rect) {
    if (!CGRectIsFinite(rect) || CGRectIsNull(rect)) return;
    CGRect r = CGRectStandardize(rect);
    CGFloat rx = r.size.width / 2, ry = r.size.height / 2, cx = r.midX(), cy = r.midY();
    CGFloat kx = rx * kArcKappa, ky = ry * kArcKappa;
    move({cx + rx, cy});
    addCurve({cx, cy + ry}, {cx + rx, cy + ky}, {cx + kx, cy + ry});
    addCurve({cx - rx, cy}, {cx - kx, cy + ry}, {cx - rx, cy + ky});
    addCurve({cx, cy - ry}, {cx - rx, cy - ky}, {cx - kx, cy - ry});
    addCurve({cx + rx, cy}, {cx + kx, cy - ry}, {cx + rx, cy - ky});
    closeSubpath();
}

void CGPath::addArc(CGPoint c, CGFloat radius, CGFloat start, CGFloat end, bool clockwise) {
    if (!CGPointIsFinite(c) || !std::isfinite(radius) || radius < 0 || !std::isfinite(start) || !std::isfinite(end)) return;
    constexpr CGFloat kTwoPi = 2 * M_PI;
    CGFloat sweep = end - start;
    // Core Graphics' rule: sweep in the asked direction, at most one full turn.
    if (clockwise) {
        sweep = std::fmod(sweep, kTwoPi);
        if (sweep > 0) sweep -= kTwoPi;
    } else {
        sweep = std::fmod(sweep, kTwoPi);
        if (sweep < 0) sweep += kTwoPi;
    }
    if (sweep == 0 && end != start) sweep = clockwise ? -kTwoPi : kTwoPi;
    CGPoint first{c.x + radius * std::cos(start), c.y + radius * std::sin(start)};
    if (hasCurrent_) {
        addLine(first);
    } else {
        move(first);
    }
    int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (M_PI / 2))));
    CGFloat step = sweep / pieces, k = 4.0 / 3 * std::tan(step / 4);
    for (int i = 0; i < pieces; ++i) {
        CGFloat a0 = start + step * i, a1 = a0 + step;
        CGPoint p0{c.x + radius * std::cos(a0), c.y + radius * std::sin(a0)};
        CGPoint p1{c.x + radius * std::cos(a1), c.y + radius * std::sin(a1)};
        addCurve(p1, {p0.x - k * radius * std::sin(a0), p0.y + k * radius * std::cos(a0)},
                 {p1.x + k * radius * std::sin(a1), p1.y - k * radius * std::cos(a1)});
    }
}

void CGPath::addPath(const CGPath& other, const CGAffineTransform& t) {
    for (const auto& e : other.elements_) {
        CGPoint p[3];
        for (int i = 0; i < e.pointCount(); ++i) p[i] = t.apply(e.points[i]);
        switch (e.type) {
            case CGPathElementType::moveToPoint: move(p[0]); break;
            case CGPathElementType::addLineToPoint: addLine(p[0]); break;
            case CGPathElementType::addQuadCurveToPoint: addQuadCurve(p[1], p[0]); break;
            case CGPathElementType::addCurveToPoint: addCurve(p[2], p[0], p[1]); break;
            case CGPathElementType::closeSubpath: closeSubpath(); break;
        }
    }
}

void CGPath::apply(const std::function<void(const CGPathElement&)>& visit) const {
    for (const auto& e : elements_) visit(e);
}

CGRect CGPath::boundingBox() const {
    CGRect box = CGRectNull;
    for (const auto& e : elements_)
        for (int i = 0; i < e.pointCount(); ++i) box = CGRectUnion(box, CGRect{e.points[i], {0, 0}});
    return box;
}

void CGPath::addToCairo(cairo_t* cr) const {
    for (const auto& e : elements_) {
        const CGPoint* p = e.points;
        switch (e.type) {
            case CGPathElementType::moveToPoint: cairo_move_to(cr, p[0].x, p[0].y); break;
            case CGPathElementType::addLineToPoint: cairo_line_to(cr, p[0].x, p[0].y); break;
            case CGPathElementType::addQuadCurveToPoint: {
                double x0, y0;
                cairo_get_current_point(cr, &x0, &y0);
                cairo_curve_to(cr, x0 + 2.0 / 3 * (p[0].x - x0), y0 + 2.0 / 3 * (p[0].y - y0), p[1].x + 2.0 / 3 * (p[0].x - p[1].x),
                               p[1].y + 2.0 / 3 * (p[0].y - p[1].y), p[1].x, p[1].y);
                break;
            }
            case CGPathElementType::addCurveToPoint: cairo_curve_to(cr, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y); break;
            case CGPathElementType::closeSubpath: cairo_close_path(cr); break;
        }
    }
}

bool CGPath::contains(CGPoint point, CGPathFillRule rule) const {
    if (elements_.empty() || !CGPointIsFinite(point)) return false;
    // A tiny surface is enough: cairo tests the point against the path without drawing.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(surface);
    cairo_set_fill_rule(cr, rule == CGPathFillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    addToCairo(cr);
    bool inside = cairo_in_fill(cr, point.x, point.y);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return inside;
}

bool CGPath::operator==(const CGPath& other) const {
    if (elements_.size() != other.elements_.size()) return false;
    for (std::size_t i = 0; i < elements_.size(); ++i) {
        const auto &a = elements_[i], &b = other.elements_[i];
        if (a.type != b.type) return false;
        for (int k = 0; k < a.pointCount(); ++k)
            if (!(a.points[k] == b.points[k])) return false;
    }
    return true;
}

}  // namespace mac
