/*
 * Builds images from sizes, CGImages, PNG files or PNG data, keeps their representations, and
 * draws them into the calling thread's current graphics context. Drawing picks a representation by
 * comparing device pixels (destination size times the context's scale) with each representation's
 * pixel size. lockFocus and unlockFocus swap a bitmap context in as current and make what was
 * drawn the only representation; unlockFocus restores the saved context on the thread that calls
 * it.
 */
#include "AppKit/NSImage.h"

#include <algorithm>
#include <cmath>

#include "AppKit/NSGraphicsContext.h"
#include "Sim/Machine.h"
#include "Sim/ProtectedFiles.h"

namespace mac {

MAC_OBJECT_IMPL(NSImage, NSObject)

namespace {
// Non-finite sizes collapse to zero and negative sides clamp to zero, so {-3, 5} becomes {0, 5}.
CGSize validSize(CGSize size) {
    if (!CGSizeIsFinite(size)) return {};
    return {std::max(0.0, size.width), std::max(0.0, size.height)};
}
}  // namespace

NSImageRef NSImage::make(CGSize size) {
    auto image = alloc<NSImage>();
    image->size_ = validSize(size);
    return image;
}

NSImageRef NSImage::makeWithCGImage(const CGImageRef& cg, CGSize size) {
    auto rep = NSBitmapImageRep::make(cg);
    if (!rep) return nullptr;
    // A requested size with a side of zero or less falls back to the pixel size: a 64×32 CGImage
    // with size {} gives a 64×32-point image.
    auto image = make(size.width > 0 && size.height > 0 ? size : rep->size());
    image->addRepresentation(rep);
    return image;
}

NSImageRef NSImage::makeWithContentsOfFile(const std::string& macPath) {
    // Empty paths and paths sim::MayReadPath refuses give no image before the host file is read.
    if (macPath.empty() || !sim::MayReadPath(macPath)) return nullptr;
    return makeWithCGImage(CGImage::makeFromPNGFile(sim::Machine::shared().hostPath(macPath)), {});
}

NSImageRef NSImage::makeByReferencingFile(const std::string& macPath) {
    // Unlike makeWithContentsOfFile, an unreadable file still gives an image: the empty, invalid
    // one.
    if (auto image = makeWithContentsOfFile(macPath)) return image;
    return make();
}

NSImageRef NSImage::makeWithData(const Data& data) { return makeWithCGImage(CGImage::makeFromPNGData(data), {}); }

void NSImage::setSize(CGSize size) { size_ = validSize(size); }

void NSImage::addRepresentation(const std::shared_ptr<NSImageRep>& rep) {
    // Null and already present representations are ignored, so each appears at most once.
    if (rep && std::find(reps_.begin(), reps_.end(), rep) == reps_.end()) reps_.push_back(rep);
}

void NSImage::removeRepresentation(const std::shared_ptr<NSImageRep>& rep) { std::erase(reps_, rep); }

bool NSImage::isValid() const { return size_.width > 0 && size_.height > 0 && !reps_.empty(); }

std::shared_ptr<NSImageRep> NSImage::bestRepresentation(CGSize pixels) const {
    // The smallest representation that still covers the destination, else the largest.
    std::shared_ptr<NSImageRep> best;
    for (const auto& rep : reps_) {
        if (!best) {
            best = rep;
            continue;
        }
        bool covers = rep->pixelsWide() >= pixels.width && rep->pixelsHigh() >= pixels.height;
        bool bestCovers = best->pixelsWide() >= pixels.width && best->pixelsHigh() >= pixels.height;
        long area = long(rep->pixelsWide()) * rep->pixelsHigh(), bestArea = long(best->pixelsWide()) * best->pixelsHigh();
        // For a 100×100 demand with reps of 64², 128² and 256² in that order: 128 replaces 64
        // because it covers, and 256 covers but is larger, so 128 stays. For a 300×300 demand none
        // covers and 256 wins as the largest.
        if ((covers && (!bestCovers || area < bestArea)) || (!covers && !bestCovers && area > bestArea)) best = rep;
    }
    return best;
}

std::shared_ptr<NSImageRep> NSImage::bestRepresentationForRect(const CGRect& rect) const {
    return bestRepresentation(CGRectStandardize(rect).size);
}

CGImageRef NSImage::CGImageForProposedRect(const CGRect* proposed) const {
    // Without a finite proposed rect the image's point size is the pixel demand, one pixel per
    // point.
    CGSize want = proposed && CGRectIsFinite(*proposed) ? CGRectStandardize(*proposed).size : size_;
    auto rep = bestRepresentation(want);
    return rep ? rep->cgImage() : nullptr;
}

void NSImage::lockFocus() {
    if (focus_) return;
    // Rounds the point size up to whole pixels, at least 1×1, so even a zero-size image gets a
    // bitmap.
    int width = std::max(1, static_cast<int>(std::ceil(size_.width)));
    int height = std::max(1, static_cast<int>(std::ceil(size_.height)));
    focus_ = CGContext::makeBitmap(width, height);
    // The previous context is kept for unlockFocus; the early return above stops a second
    // lockFocus from overwriting it.
    unfocused_ = NSGraphicsContext::currentContext();
    NSGraphicsContext::setCurrentContext(NSGraphicsContext::graphicsContextWithCGContext(focus_, false));
}

void NSImage::unlockFocus() {
    if (!focus_) return;
    NSGraphicsContext::setCurrentContext(unfocused_);
    unfocused_.reset();
    // If the bitmap cannot become a representation, the old representations are kept.
    auto rep = NSBitmapImageRep::make(focus_->makeImage());
    focus_.reset();
    if (!rep) return;
    rep->setSize(size_);
    // Replaces every earlier representation; the rep's point size is set to the image's size, not
    // its pixel size.
    reps_ = {rep};
}

void NSImage::drawInRect(const CGRect& rect) const { drawInRect(rect, CGRectZero, NSCompositingOperation::sourceOver, 1); }

void NSImage::drawInRect(const CGRect& rect, const CGRect& fromRect, NSCompositingOperation operation, CGFloat fraction) const {
    auto context = NSGraphicsContext::currentContext();
    if (!context || !isValid() || !CGRectIsFinite(rect) || CGRectIsNull(rect)) return;
    CGRect dest = CGRectStandardize(rect);
    if (dest.isEmpty()) return;
    CGContext& ctx = context->cgContext();
    CGAffineTransform ctm = ctx.ctm();
    // Device pixels are the destination size times the CTM's scale on each axis: with the CTM
    // scaled by 2, a 50×20 rect asks for 100×40 pixels.
    CGSize devicePixels{dest.size.width * std::hypot(ctm.a, ctm.b), dest.size.height * std::hypot(ctm.c, ctm.d)};
    auto rep = bestRepresentation(devicePixels);
    if (!rep) return;
    ctx.saveGState();
    // A non-finite fraction counts as 1; otherwise it is clamped to 0…1 and multiplied into the
    // existing alpha, inside the save so the restore undoes it.
    ctx.setAlpha(ctx.alpha() * (std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 1.0));
    // Only copy and clear change the blend mode; sourceOver keeps the context's.
    if (operation == NSCompositingOperation::copy) ctx.setBlendMode(CGBlendMode::copy);
    if (operation == NSCompositingOperation::clear) ctx.setBlendMode(CGBlendMode::clear);
    CGImageRef pixels = rep->cgImage();
    if (pixels && !fromRect.isEmpty() && CGRectIsFinite(fromRect)) {
        // The source part, in the image's own points (origin bottom left), taken from the pixels.
        CGRect from = CGRectStandardize(fromRect);
        // Points-to-pixels ratio of the chosen rep: a 200-pixel-wide rep of a 100-point image
        // gives sx 2.
        CGFloat sx = pixels->width() / size_.width, sy = pixels->height() / size_.height;
        // The y is flipped because fromRect runs bottom-up while pixel rows run top-down: fromRect
        // {10,10,20,20} in a 100-point-high image at sy 2 crops from y (100−30)×2 = 140, height
        // 40.
        auto part = pixels->cropping(CGRect::make(from.minX() * sx, (size_.height - from.maxY()) * sy, from.size.width * sx, from.size.height * sy));
        if (part) ctx.drawUpright(*part, dest);
    } else {
        rep->drawInRect(ctx, dest);
    }
    ctx.restoreGState();
}

void NSImage::drawTintedInRect(const CGRect& rect, const NSColorRef& color, CGFloat fraction) const {
    auto context = NSGraphicsContext::currentContext();
    if (!context || !color || !isValid()) return;
    CGContext& ctx = context->cgContext();
    ctx.saveGState();
    ctx.setAlpha(ctx.alpha() * (std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 1.0));
    // The image and the fill share one layer, so sourceIn keeps the colour only where the image
    // drew, and the layer then lands on the context as a whole.
    ctx.beginTransparencyLayer();
    drawInRect(rect);
    ctx.setBlendMode(CGBlendMode::sourceIn);
    ctx.setFillColor(color->cgColor());
    ctx.fill(CGRectStandardize(rect));
    ctx.endTransparencyLayer();
    ctx.restoreGState();
}

void NSImage::drawAtPoint(CGPoint point, const CGRect& fromRect, NSCompositingOperation operation, CGFloat fraction) const {
    // An empty fromRect draws the whole image at its own size.
    CGSize s = fromRect.isEmpty() ? size_ : CGRectStandardize(fromRect).size;
    drawInRect(CGRect{point, s}, fromRect, operation, fraction);
}

}  // namespace mac
