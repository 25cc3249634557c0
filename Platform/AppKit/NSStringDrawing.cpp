#include "AppKit/NSStringDrawing.h"

#include <cmath>

#include "AppKit/NSGraphicsContext.h"

namespace mac {

namespace {
TextLayoutKey keyFor(const std::string& text, const NSStringAttributes& a, CGFloat width, bool singleLine) {
    return {text, a.font, width, a.lineBreakMode, a.alignment, singleLine, a.maximumLines};
}

CGColor colorOf(const NSStringAttributes& a) { return a.foregroundColor ? a.foregroundColor->cgColor() : CGColor::black(); }

bool usableWidth(CGFloat w) { return std::isfinite(w) && w > 0; }
}  // namespace

CGSize sizeWithAttributes(const std::string& text, const NSStringAttributes& attributes) {
    return TextLayout::get(keyFor(text, attributes, -1, false))->size();
}

CGRect boundingRectWithSize(const std::string& text, CGSize size, unsigned options, const NSStringAttributes& attributes) {
    bool wraps = (options & NSStringDrawingUsesLineFragmentOrigin) && usableWidth(size.width);
    auto layout = TextLayout::get(keyFor(text, attributes, wraps ? size.width : -1, !wraps));
    CGSize s = layout->size();
    if ((options & NSStringDrawingTruncatesLastVisibleLine) && usableWidth(size.width)) s.width = std::min(s.width, size.width);
    if (wraps && std::isfinite(size.height) && size.height > 0) s.height = std::min(s.height, size.height);
    return CGRect{{0, 0}, s};
}

void drawAtPoint(const std::string& text, CGPoint point, const NSStringAttributes& attributes) {
    auto ctx = NSGraphicsContext::currentContext();
    if (!ctx || text.empty()) return;
    TextLayout::get(keyFor(text, attributes, -1, false))->draw(ctx->cgContext(), point, colorOf(attributes));
}

void drawInRect(const std::string& text, const CGRect& rect, const NSStringAttributes& attributes) {
    auto ctx = NSGraphicsContext::currentContext();
    if (!ctx || text.empty() || !CGRectIsFinite(rect)) return;
    CGRect r = CGRectStandardize(rect);
    if (r.isEmpty()) return;
    auto layout = TextLayout::get(keyFor(text, attributes, r.size.width, false));
    CGContext& cg = ctx->cgContext();
    cg.saveGState();
    cg.clip(r);
    // From the rectangle's top edge as seen on the device.
    CGFloat y = cg.userSpaceIsYUp() ? r.maxY() - layout->size().height : r.minY();
    layout->draw(cg, {r.minX(), y}, colorOf(attributes));
    cg.restoreGState();
}

}  // namespace mac
