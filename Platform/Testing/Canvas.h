#pragma once

#include <memory>

#include "AppKit/NSGraphicsContext.h"
#include "CoreGraphics/CGContext.h"

namespace mac::test {

// A bitmap to draw into, current as the graphics context while the canvas lives: flipped (y down,
// like a flipped view) or not (y up). Pixels are read with the device's origin at the top left.
class Canvas {
public:
    Canvas(int width, int height, bool flipped);
    CGContext& cg() { return *cg_; }
    const std::shared_ptr<NSGraphicsContext>& context() const { return context_; }
    RGBA8 pixel(int x, int y) const;
    // How many pixels of the rectangle (device coordinates) are not transparent.
    int inkedPixels(int x, int y, int width, int height) const;

private:
    CGContextRef cg_;
    std::shared_ptr<NSGraphicsContext> context_;
    NSGraphicsContext::Scope scope_;
};

}  // namespace mac::test
