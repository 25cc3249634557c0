/*
 * Base representations have no pixels and draw nothing. Bitmap representations wrap a CGImage,
 * start with a point size equal to its pixel size and draw it upright.
 */
#include "AppKit/NSImageRep.h"

namespace mac {

MAC_OBJECT_IMPL(NSImageRep, NSObject)
MAC_OBJECT_IMPL(NSBitmapImageRep, NSImageRep)

void NSImageRep::setSize(CGSize size) {
    // Non-finite sizes are ignored, keeping the old size; negative sides clamp to zero.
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
    // A null image is ignored, so image_ stays non-null.
    if (image) image_ = image;
}

void NSBitmapImageRep::drawInRect(CGContext& ctx, const CGRect& rect) const { ctx.drawUpright(*image_, rect); }

}  // namespace mac
