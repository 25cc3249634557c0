#pragma once

#include <memory>
#include <string>
#include <vector>

#include "AppKit/NSColor.h"
#include "AppKit/NSImageRep.h"
#include "ObjC/Value.h"
#include "ObjC/NSObject.h"

namespace mac {

class NSImage;
class NSGraphicsContext;
using NSImageRef = std::shared_ptr<NSImage>;

enum class NSCompositingOperation { clear = 0, copy = 1, sourceOver = 2 };

// An image: a size in points and representations that draw it. Rules:
// - A file or data that cannot be read gives no image from the failable factories, and an empty
//   image (no representations, size zero, not valid) from makeByReferencingFile: nothing crashes
//   and an empty image draws nothing.
// - Drawing goes to the current graphics context, upright in flipped and unflipped views, with
//   the representation whose pixels best fit the destination; pixels are never copied to draw. An
//   image read from a file is decoded when it is drawn, at the size it is drawn at (CGImage).
// - Paths are Mac paths, mapped into the machine's root.
class NSImage : public NSObject {
    MAC_OBJECT(NSImage)
public:
    // An image of the size without representations (zero: the empty image).
    static NSImageRef make(CGSize size = {});
    static NSImageRef makeWithContentsOfFile(const std::string& macPath);
    static NSImageRef makeByReferencingFile(const std::string& macPath);
    static NSImageRef makeWithData(const Data& data);
    // Over pixels, with a size in points (zero: the pixel size). Pixels are shared, not copied.
    static NSImageRef makeWithCGImage(const CGImageRef& image, CGSize size);

    CGSize size() const { return size_; }
    void setSize(CGSize size);
    const std::vector<std::shared_ptr<NSImageRep>>& representations() const { return reps_; }
    void addRepresentation(const std::shared_ptr<NSImageRep>& rep);
    void removeRepresentation(const std::shared_ptr<NSImageRep>& rep);
    // True when the image has something to draw.
    bool isValid() const;
    // The representation that draws best into the rectangle (in points, one pixel per point as
    // without a context): the smallest that covers it, else the largest; empty without any.
    std::shared_ptr<NSImageRep> bestRepresentationForRect(const CGRect& rect) const;
    // The pixels that would draw into the rectangle (the image's own size when absent).
    CGImageRef CGImageForProposedRect(const CGRect* proposed) const;

    // A template image is a shape (only its alpha counts): controls draw it in their own colour.
    bool isTemplate() const { return template_; }
    void setTemplate(bool isTemplate) { template_ = isTemplate; }

    void drawInRect(const CGRect& rect) const;
    void drawInRect(const CGRect& rect, const CGRect& fromRect, NSCompositingOperation operation, CGFloat fraction) const;
    void drawAtPoint(CGPoint point, const CGRect& fromRect, NSCompositingOperation operation, CGFloat fraction) const;
    // The image's shape filled with the colour (resolved against the current drawing appearance).
    void drawTintedInRect(const CGRect& rect, const NSColorRef& color, CGFloat fraction) const;

    // Drawing into the image: lockFocus makes a transparent bitmap of the image's size the current
    // context of the calling thread (y up); unlockFocus restores the previous context and makes
    // what was drawn the image's only representation. Any thread, one focus at a time per image.
    void lockFocus();
    void unlockFocus();

private:
    NSImage() = default;
    std::shared_ptr<NSImageRep> bestRepresentation(CGSize destinationPixels) const;

    CGSize size_;
    std::vector<std::shared_ptr<NSImageRep>> reps_;
    bool template_ = false;
    CGContextRef focus_;
    std::shared_ptr<NSGraphicsContext> unfocused_;
};

}  // namespace mac
