#include "CoreGraphics/CGWindowImage.h"

#include <algorithm>
#include <cmath>

#include "CoreGraphics/CGContext.h"
#include "Sim/Machine.h"
#include "Sim/ResponseCost.h"

namespace mac {

double CGBackingScaleForServerRect(const CGRect& rect) {
    auto screens = sim::Machine::shared().screens();
    if (screens.empty()) return 1;
    CGRect appKit = CGFlip(rect);
    const sim::Screen* best = &screens.front();
    CGFloat bestArea = 0;
    for (const auto& screen : screens) {
        CGRect common = screen.frame.intersection(appKit);
        CGFloat area = common.width() * common.height();
        if (area > bestArea) {
            bestArea = area;
            best = &screen;
        }
    }
    return best->backingScale > 0 && std::isfinite(best->backingScale) ? best->backingScale : 1;
}

namespace {
struct Captured {
    sim::WindowRef window;
    CGImageRef image;
    double scale = 1;  // pixels of the image per point of the frame
};

// The rectangle of `area` inside a window's picture, in its pixels.
CGRect pixelRect(const Captured& c, const CGRect& area) {
    double sx = c.image->width() / c.window->frame.width(), sy = c.image->height() / c.window->frame.height();
    return CGRect::make((area.origin.x - c.window->frame.minX()) * sx, (area.origin.y - c.window->frame.minY()) * sy, area.width() * sx,
                        area.height() * sy);
}
}  // namespace

CGImageRef CGWindowListCreateImageFromArray(const CGRect& screenBounds, const std::vector<std::uint32_t>& windowArray, std::uint32_t) {
    sim::ResponseCost::shared().spend(sim::ResponseCost::Kind::windowCapture);
    const auto& server = sim::Machine::shared().windowServer();
    std::vector<Captured> captured;
    CGRect own = CGRectNull;
    for (auto number : windowArray) {
        auto window = server.window(number);
        if (!window || window->frame.isEmpty()) continue;
        double scale = CGBackingScaleForServerRect(window->frame);
        auto image = CGImage::make(server.image(number, scale));
        if (!image) continue;
        own = CGRectUnion(own, window->frame);
        captured.push_back({window, image, scale});
    }
    if (captured.empty()) return nullptr;
    CGRect area = CGRectIsNull(screenBounds) ? own : CGRectStandardize(screenBounds).intersection(own);
    if (!CGRectIsFinite(area) || area.isEmpty()) return nullptr;

    if (captured.size() == 1) {
        const auto& only = captured.front();
        if (area == only.window->frame) return only.image;
        return only.image->cropping(pixelRect(only, area));
    }
    double scale = 1;
    for (const auto& c : captured) scale = std::max(scale, c.scale);
    auto ctx = CGContext::makeBitmap(sim::PixelsFor(area.width() * scale), sim::PixelsFor(area.height() * scale));
    if (!ctx) return nullptr;
    // Device space: y down from the area's top left, in points.
    ctx->scaleBy(scale, scale);
    for (auto it = captured.rbegin(); it != captured.rend(); ++it) {
        CGRect frame = it->window->frame;
        ctx->drawUpright(*it->image, CGRect::make(frame.minX() - area.minX(), area.height() - (frame.maxY() - area.minY()), frame.width(), frame.height()));
    }
    return ctx->takeImage();
}

}  // namespace mac
