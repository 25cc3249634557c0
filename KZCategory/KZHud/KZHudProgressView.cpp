#include "KZHud/KZHudProgressView.h"

#include <cmath>
#include <numbers>

#include "AppKit/NSGraphicsContext.h"

namespace kz {

using namespace mac;

MAC_OBJECT_IMPL(KZHudProgressView, NSView)

void KZHudProgressView::setProgress(float progress) {
    progress_ = progress >= 0 ? std::min(progress, 1.0f) : 0.0f;
    progressText_ = std::to_string(static_cast<int>(std::trunc(progress_ * 100.0f))) + "%";
    setNeedsDisplay(true);
}

void KZHudProgressView::drawRect(const CGRect&) {
    auto gc = NSGraphicsContext::currentContext();
    if (!gc) return;
    CGContext& ctx = gc->cgContext();
    CGColor color = style_ == KZHudStyle::dark ? CGColor::white() : CGColor::black();
    ctx.setLineWidth(2);
    ctx.setStrokeColor(color);
    ctx.setFillColor(color);
    CGRect b = bounds();
    CGPoint c{b.midX(), b.midY()};
    CGFloat r = b.size.height * 0.5 - 2;
    constexpr CGFloat pi = std::numbers::pi;

    CGPath circle;
    circle.addArc(c, r, 0, 2 * pi, false);
    ctx.beginPath();
    ctx.addPath(circle);
    ctx.strokePath();

    CGPath pie;
    pie.addArc(c, r - 3, -pi / 2, progress_ * 2 * pi - pi / 2, false);
    pie.addLine(c);
    pie.addLine({c.x, c.y - (r - 3)});
    ctx.beginPath();
    ctx.addPath(pie);
    ctx.fillPath(CGPathFillRule::winding);
}

}  // namespace kz
