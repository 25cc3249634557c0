#include "AppKit/NSImageRep.h"

#include <cmath>

namespace mac {

MAC_OBJECT_IMPL(NSImageRep, NSObject)
MAC_OBJECT_IMPL(NSBitmapImageRep, NSImageRep)

void NSImageRep::setSize(CGSize size) {
    if (CGSizeIsFinite(size)) size_ = {std::max(0.0, size.width), std::max(0.0, size.height)};
}

void NSImageRep::drawInRect(CGContext&, const CGRect&) const {}

std::shared_ptr<NSBitmapImageRep> NSBitmapImageRep::make(const CGImageRef& image) {
    if (!image) return nullptr;
    auto rep = alloc<NSBitmapImageRep>(image);
    rep->size_ = {CGFloat(image->width()), CGFloat(image->height())};
    return rep;
}

std::shared_ptr<NSBitmapImageRep> NSBitmapImageRep::make(int pixelsWide, int pixelsHigh) {
    return make(CGImage::make(sim::Bitmap::make(pixelsWide, pixelsHigh)));
}

void NSBitmapImageRep::setCGImage(const CGImageRef& image) {
    if (!image) return;
    image_ = image;
    scaled_ = nullptr;
}

void NSBitmapImageRep::drawInRect(CGContext& ctx, const CGRect& rect) const {
    if (scaled_) {
        CGAffineTransform m = ctx.ctm();
        CGFloat wide = std::fabs(rect.size.width) * std::hypot(m.a, m.b), high = std::fabs(rect.size.height) * std::hypot(m.c, m.d);
        if (std::fabs(wide - scaled_->width()) <= 1 && std::fabs(high - scaled_->height()) <= 1) return ctx.drawUpright(*scaled_, rect);
    }
    ctx.drawUpright(*image_, rect);
}

void NSBitmapImageRep::prepareScaledCopy(int pixelsWide, int pixelsHigh) {
    auto ctx = CGContext::makeBitmap(pixelsWide, pixelsHigh);
    if (!ctx) return;
    ctx->drawUpright(*image_, CGRect::make(0, 0, pixelsWide, pixelsHigh));
    scaled_ = ctx->takeImage();
}

}  // namespace mac
