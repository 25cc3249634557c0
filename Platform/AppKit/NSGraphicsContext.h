#pragma once

#include <memory>

#include "CoreGraphics/CGContext.h"
#include "ObjC/NSObject.h"

namespace mac {

enum class NSImageInterpolation { default_ = 0, none = 1, low = 2, medium = 4, high = 3 };

// AppKit's view of a drawing destination: a CGContext plus whether its space is flipped (y down),
// as the view being drawn sees it. The current context is per thread; views draw with the context
// AppKit makes current for them, and colours, paths, images and text draw into it.
class NSGraphicsContext : public NSObject {
    MAC_OBJECT(NSGraphicsContext)
public:
    static std::shared_ptr<NSGraphicsContext> graphicsContextWithCGContext(const CGContextRef& cg, bool flipped);
    static std::shared_ptr<NSGraphicsContext> currentContext();
    static void setCurrentContext(const std::shared_ptr<NSGraphicsContext>& context);
    // Saves and restores the current context's graphics state.
    static void saveGraphicsState();
    static void restoreGraphicsState();

    CGContext& cgContext() const { return *cg_; }
    const CGContextRef& cgContextRef() const { return cg_; }
    bool isFlipped() const { return flipped_; }
    NSImageInterpolation imageInterpolation() const { return interpolation_; }
    void setImageInterpolation(NSImageInterpolation interpolation);

    // Makes a context current for the life of the scope, then restores the previous one.
    class Scope {
    public:
        explicit Scope(std::shared_ptr<NSGraphicsContext> context);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::shared_ptr<NSGraphicsContext> previous_;
    };

private:
    NSGraphicsContext(CGContextRef cg, bool flipped) : cg_(std::move(cg)), flipped_(flipped) {}
    CGContextRef cg_;
    bool flipped_;
    NSImageInterpolation interpolation_ = NSImageInterpolation::default_;
};

}  // namespace mac
