#include "Testing/Canvas.h"

namespace mac::test {

namespace {
CGContextRef Make(int width, int height, bool flipped) {
    auto cg = CGContext::makeBitmap(width, height);
    if (flipped) {
        cg->translateBy(0, height);
        cg->scaleBy(1, -1);
    }
    return cg;
}
}  // namespace

Canvas::Canvas(int width, int height, bool flipped)
    : cg_(Make(width, height, flipped)), context_(NSGraphicsContext::graphicsContextWithCGContext(cg_, flipped)), scope_(context_) {}

RGBA8 Canvas::pixel(int x, int y) const { return cg_->makeImage()->pixel(x, y); }

int Canvas::inkedPixels(int x, int y, int width, int height) const {
    auto image = cg_->makeImage();
    int count = 0;
    for (int j = y; j < y + height; ++j)
        for (int i = x; i < x + width; ++i) count += image->pixel(i, j).a != 0;
    return count;
}

}  // namespace mac::test
