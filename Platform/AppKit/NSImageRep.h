#pragma once

#include <memory>

#include "CoreGraphics/CGContext.h"
#include "CoreGraphics/CGImage.h"
#include "ObjC/NSObject.h"

namespace mac {

// One representation of an image: its size in points and pixels, and how it draws.
class NSImageRep : public NSObject {
    MAC_OBJECT(NSImageRep)
public:
    CGSize size() const { return size_; }
    void setSize(CGSize size);
    virtual int pixelsWide() const { return 0; }
    virtual int pixelsHigh() const { return 0; }
    // The pixels, when the representation has any.
    virtual CGImageRef cgImage() const { return nullptr; }
    // Draws over rect of ctx's user space, upright.
    virtual void drawInRect(CGContext& ctx, const CGRect& rect) const;

protected:
    NSImageRep() = default;
    CGSize size_;
};

// A representation over pixels: an immutable CGImage, replaced whole when a view caches its drawing
// into the representation.
class NSBitmapImageRep : public NSImageRep {
    MAC_OBJECT(NSBitmapImageRep)
public:
    // Empty for an empty image. The size in points starts as the pixel size.
    static std::shared_ptr<NSBitmapImageRep> make(const CGImageRef& image);
    // Pixels of the given size, transparent (for caching a view's drawing).
    static std::shared_ptr<NSBitmapImageRep> make(int pixelsWide, int pixelsHigh);

    int pixelsWide() const override { return image_->width(); }
    int pixelsHigh() const override { return image_->height(); }
    CGImageRef cgImage() const override { return image_; }
    void setCGImage(const CGImageRef& image);
    RGBA8 colorAt(int x, int y) const { return image_->pixel(x, y); }
    // The PNG form of the pixels (representationUsingType: NSBitmapImageFileTypePNG).
    Data pngRepresentation() const { return image_->pngData(); }
    void drawInRect(CGContext& ctx, const CGRect& rect) const override;

private:
    explicit NSBitmapImageRep(CGImageRef image) : image_(std::move(image)) {}
    CGImageRef image_;
};

}  // namespace mac
