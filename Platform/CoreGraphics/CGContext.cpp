#include "CoreGraphics/CGContext.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace mac {

namespace {
CGAffineTransform fromCairo(const cairo_matrix_t& m) { return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0}; }
cairo_matrix_t toCairo(const CGAffineTransform& t) { return {t.a, t.b, t.c, t.d, t.tx, t.ty}; }

cairo_filter_t filterFor(CGInterpolationQuality quality) {
    switch (quality) {
        case CGInterpolationQuality::none: return CAIRO_FILTER_NEAREST;
        case CGInterpolationQuality::high: return CAIRO_FILTER_GOOD;
        default: return CAIRO_FILTER_BILINEAR;
    }
}
}  // namespace

CGContextRef CGContext::makeBitmap(int width, int height) { return over(sim::Bitmap::make(width, height)); }

CGContextRef CGContext::makeBitmap(std::shared_ptr<sim::Bitmap> bitmap) { return over(std::move(bitmap)); }

CGContextRef CGContext::over(std::shared_ptr<sim::Bitmap> bitmap) {
    if (!bitmap || bitmap->isEmpty()) return nullptr;
    int height = bitmap->height;
    CGContextRef ctx(new CGContext());
    ctx->bitmap_ = bitmap;
    ctx->width_ = bitmap->width;
    ctx->height_ = bitmap->height;
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(bitmap->bytes.data(), CAIRO_FORMAT_ARGB32, bitmap->width, bitmap->height, bitmap->bytesPerRow);
    ctx->cr_ = cairo_create(surface);
    cairo_surface_destroy(surface);
    ctx->ownsCairo_ = true;
    // Core Graphics' bitmap space: origin at the bottom left, y up.
    cairo_translate(ctx->cr_, 0, height);
    cairo_scale(ctx->cr_, 1, -1);
    return ctx;
}

CGContext::~CGContext() {
    if (cr_ && ownsCairo_) cairo_destroy(cr_);
}

bool CGContext::isValid() const { return cr_ && cairo_status(cr_) == CAIRO_STATUS_SUCCESS; }

CGImageRef CGContext::makeImage() {
    if (!bitmap_) return nullptr;
    cairo_surface_flush(cairo_get_target(cr_));
    return CGImage::make(std::make_shared<sim::Bitmap>(*bitmap_));
}

CGImageRef CGContext::takeImage() {
    if (!bitmap_) return nullptr;
    cairo_surface_t* target = cairo_get_target(cr_);
    cairo_surface_flush(target);
    cairo_surface_finish(target);  // nothing reaches the pixels after this
    auto bitmap = std::move(bitmap_);
    return CGImage::make(std::move(bitmap));
}

void CGContext::saveGState() {
    cairo_save(cr_);
    states_.push_back(state());
}

void CGContext::restoreGState() {
    if (states_.size() < 2) return;  // unbalanced restores are ignored, as Core Graphics logs and ignores them
    cairo_restore(cr_);
    states_.pop_back();
}

void CGContext::translateBy(CGFloat x, CGFloat y) {
    if (std::isfinite(x) && std::isfinite(y)) cairo_translate(cr_, x, y);
}

void CGContext::scaleBy(CGFloat sx, CGFloat sy) {
    if (std::isfinite(sx) && std::isfinite(sy) && sx != 0 && sy != 0) cairo_scale(cr_, sx, sy);
}

void CGContext::rotate(CGFloat radians) {
    if (std::isfinite(radians)) cairo_rotate(cr_, radians);
}

void CGContext::concatenate(const CGAffineTransform& t) {
    if (t.a * t.d - t.b * t.c == 0) return;
    cairo_matrix_t m = toCairo(t);
    cairo_transform(cr_, &m);
}

CGAffineTransform CGContext::ctm() const {
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    return fromCairo(m);
}

void CGContext::setCTM(const CGAffineTransform& t) {
    if (t.a * t.d - t.b * t.c == 0 || !std::isfinite(t.tx) || !std::isfinite(t.ty)) return;
    cairo_matrix_t m = toCairo(t);
    cairo_set_matrix(cr_, &m);
}

bool CGContext::userSpaceIsYUp() const {
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    return m.xx * m.yy - m.xy * m.yx < 0;
}

void CGContext::setFillColor(const CGColor& color) { state().fill = color; }
void CGContext::setStrokeColor(const CGColor& color) { state().stroke = color; }
void CGContext::setAlpha(CGFloat alpha) { state().alpha = std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 1.0; }

void CGContext::setLineWidth(CGFloat width) {
    if (std::isfinite(width) && width >= 0) cairo_set_line_width(cr_, width);
}

void CGContext::setBlendMode(CGBlendMode mode) {
    cairo_operator_t op = CAIRO_OPERATOR_OVER;
    if (mode == CGBlendMode::copy) op = CAIRO_OPERATOR_SOURCE;
    if (mode == CGBlendMode::clear) op = CAIRO_OPERATOR_CLEAR;
    if (mode == CGBlendMode::sourceIn) op = CAIRO_OPERATOR_IN;
    cairo_set_operator(cr_, op);
}

void CGContext::beginTransparencyLayer() {
    saveGState();
    layerAlphas_.push_back(state().alpha);
    cairo_push_group(cr_);
    state().alpha = 1;
    cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
}

void CGContext::endTransparencyLayer() {
    if (layerAlphas_.empty()) return;
    cairo_pop_group_to_source(cr_);
    cairo_paint_with_alpha(cr_, layerAlphas_.back());
    layerAlphas_.pop_back();
    restoreGState();
}

void CGContext::setShouldAntialias(bool antialias) { cairo_set_antialias(cr_, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE); }

void CGContext::setInterpolationQuality(CGInterpolationQuality quality) { state().interpolation = quality; }

void CGContext::setSource(const CGColor& color) {
    cairo_set_source_rgba(cr_, color.red(), color.green(), color.blue(), color.alpha() * state().alpha);
}

void CGContext::beginPath() { cairo_new_path(cr_); }
void CGContext::move(CGPoint to) {
    if (CGPointIsFinite(to)) cairo_move_to(cr_, to.x, to.y);
}
void CGContext::addLine(CGPoint to) {
    if (CGPointIsFinite(to)) cairo_line_to(cr_, to.x, to.y);
}
void CGContext::addRect(const CGRect& rect) {
    CGPath path;
    path.addRect(rect);
    path.addToCairo(cr_);
}
void CGContext::addPath(const CGPath& path) { path.addToCairo(cr_); }
void CGContext::closePath() {
    if (cairo_has_current_point(cr_)) cairo_close_path(cr_);
}

void CGContext::fillPath(CGPathFillRule rule) {
    cairo_set_fill_rule(cr_, rule == CGPathFillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    setSource(state().fill);
    cairo_fill(cr_);
}

void CGContext::strokePath() {
    setSource(state().stroke);
    cairo_stroke(cr_);
}

void CGContext::clip(CGPathFillRule rule) {
    cairo_set_fill_rule(cr_, rule == CGPathFillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr_);
}

void CGContext::clip(const CGRect& rect) {
    cairo_new_path(cr_);
    if (!CGRectIsFinite(rect) || CGRectIsNull(rect)) {
        cairo_rectangle(cr_, 0, 0, 0, 0);  // clipping to nothing
    } else {
        addRect(rect);
    }
    cairo_clip(cr_);
}

void CGContext::fill(const CGRect& rect) {
    cairo_new_path(cr_);
    addRect(rect);
    fillPath();
}

void CGContext::stroke(const CGRect& rect) {
    cairo_new_path(cr_);
    addRect(rect);
    strokePath();
}

void CGContext::clear(const CGRect& rect) {
    cairo_save(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
    cairo_new_path(cr_);
    addRect(rect);
    cairo_fill(cr_);
    cairo_restore(cr_);
}

const CGImage* CGContext::imageToPaint(const CGImage& image, const CGRect& rect, CGImageRef& drawn) const {
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    double wide = rect.size.width * std::hypot(m.xx, m.yx), high = rect.size.height * std::hypot(m.xy, m.yy);
    bool shrinks = wide * 2 <= image.width() && high * 2 <= image.height() && state().interpolation != CGInterpolationQuality::none;
    if (image.holdsPixels() && !shrinks) return &image;
    if (!std::isfinite(wide) || !std::isfinite(high)) return nullptr;
    // Drawn at the device size, never beyond the image's own pixels (what grows is scaled as asked)
    // nor past the bitmap limit.
    double w = std::clamp(std::round(wide), 1.0, static_cast<double>(image.width()));
    double h = std::clamp(std::round(high), 1.0, static_cast<double>(image.height()));
    double fit = std::sqrt(std::min(1.0, static_cast<double>(sim::Bitmap::kMaxPixels) / (w * h)));
    drawn = image.rendition(std::max(1, static_cast<int>(w * fit)), std::max(1, static_cast<int>(h * fit)));
    if (drawn) return drawn.get();
    return image.holdsPixels() ? &image : nullptr;
}

void CGContext::paintImage(const CGImage& source, const CGRect& rect, bool flipRows) {
    if (!CGRectIsFinite(rect) || CGRectIsNull(rect)) return;
    CGRect r = CGRectStandardize(rect);
    if (r.isEmpty()) return;
    CGImageRef drawn;
    const CGImage* painted = imageToPaint(source, r, drawn);
    if (!painted || !painted->cairoSurface()) return;
    const CGImage& image = *painted;
    cairo_save(cr_);
    cairo_new_path(cr_);
    if (flipRows) {
        cairo_translate(cr_, r.minX(), r.maxY());
        cairo_scale(cr_, r.size.width / image.width(), -r.size.height / image.height());
    } else {
        cairo_translate(cr_, r.minX(), r.minY());
        cairo_scale(cr_, r.size.width / image.width(), r.size.height / image.height());
    }
    cairo_set_source_surface(cr_, image.cairoSurface(), 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(cr_);
    // Pixels that land one to one on the device are copied; scaled ones are sampled as asked.
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    bool exact = m.xy == 0 && m.yx == 0 && std::fabs(m.xx) == 1 && std::fabs(m.yy) == 1 && m.x0 == std::floor(m.x0) && m.y0 == std::floor(m.y0);
    cairo_pattern_set_filter(pattern, exact ? CAIRO_FILTER_NEAREST : filterFor(state().interpolation));
    // Edges stay sharp when scaled: samples beyond the border repeat the border.
    cairo_pattern_set_extend(pattern, exact ? CAIRO_EXTEND_NONE : CAIRO_EXTEND_PAD);
    cairo_rectangle(cr_, 0, 0, image.width(), image.height());
    if (state().alpha >= 1) {
        cairo_fill(cr_);
    } else {
        cairo_clip(cr_);
        cairo_paint_with_alpha(cr_, state().alpha);
    }
    cairo_restore(cr_);
}

void CGContext::draw(const CGImage& image, const CGRect& rect) { paintImage(image, rect, true); }

void CGContext::drawUpright(const CGImage& image, const CGRect& rect) { paintImage(image, rect, userSpaceIsYUp()); }

void CGContext::drawRadialGradient(const CGGradient& gradient, CGPoint startCenter, CGFloat startRadius, CGPoint endCenter, CGFloat endRadius,
                                   unsigned options) {
    if (gradient.stops().empty() || !CGPointIsFinite(startCenter) || !CGPointIsFinite(endCenter) || !std::isfinite(startRadius) ||
        !std::isfinite(endRadius) || startRadius < 0 || endRadius < 0)
        return;
    cairo_pattern_t* pattern = cairo_pattern_create_radial(startCenter.x, startCenter.y, startRadius, endCenter.x, endCenter.y, endRadius);
    for (const auto& stop : gradient.stops()) {
        const CGColor& c = stop.color;
        cairo_pattern_add_color_stop_rgba(pattern, stop.location, c.red(), c.green(), c.blue(), c.alpha() * state().alpha);
    }
    // Cairo pads both ends or neither; beyond an end without its option nothing is drawn.
    bool both = (options & kCGGradientDrawsBeforeStartLocation) && (options & kCGGradientDrawsAfterEndLocation);
    cairo_pattern_set_extend(pattern, both ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    cairo_save(cr_);
    cairo_set_source(cr_, pattern);
    cairo_paint(cr_);
    cairo_restore(cr_);
    cairo_pattern_destroy(pattern);
}

void CGContext::drawLinearGradient(const CGGradient& gradient, CGPoint start, CGPoint end, unsigned options) {
    if (gradient.stops().empty() || !CGPointIsFinite(start) || !CGPointIsFinite(end)) return;
    CGFloat dx = end.x - start.x, dy = end.y - start.y, length = std::hypot(dx, dy);
    cairo_pattern_t* pattern = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
    for (const auto& stop : gradient.stops()) {
        const CGColor& c = stop.color;
        cairo_pattern_add_color_stop_rgba(pattern, stop.location, c.red(), c.green(), c.blue(), c.alpha() * state().alpha);
    }
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_save(cr_);
    cairo_new_path(cr_);
    if (length > 0 && (options & (kCGGradientDrawsBeforeStartLocation | kCGGradientDrawsAfterEndLocation)) !=
                          (kCGGradientDrawsBeforeStartLocation | kCGGradientDrawsAfterEndLocation)) {
        // Limit the paint to the band between the two ends, open on the sides the options extend.
        constexpr CGFloat far = 1e7;
        CGFloat ux = dx / length, uy = dy / length, nx = -uy, ny = ux;
        CGFloat from = (options & kCGGradientDrawsBeforeStartLocation) ? -far : 0;
        CGFloat to = (options & kCGGradientDrawsAfterEndLocation) ? far : length;
        auto at = [&](CGFloat along, CGFloat across) {
            return CGPoint{start.x + ux * along + nx * across, start.y + uy * along + ny * across};
        };
        CGPoint a = at(from, -far), b = at(to, -far), c = at(to, far), d = at(from, far);
        cairo_move_to(cr_, a.x, a.y);
        cairo_line_to(cr_, b.x, b.y);
        cairo_line_to(cr_, c.x, c.y);
        cairo_line_to(cr_, d.x, d.y);
        cairo_close_path(cr_);
        cairo_clip(cr_);
    }
    cairo_set_source(cr_, pattern);
    cairo_paint(cr_);
    cairo_restore(cr_);
    cairo_pattern_destroy(pattern);
}

}  // namespace mac
