#include "Main/Display/model/WindowScreenshot.h"

#include <algorithm>
#include <cmath>

#include "CoreGraphics/CGWindowImage.h"
#include "Dispatch/DispatchQueue.h"
#include "Dispatch/PacedMainQueue.h"

namespace zorvo::WindowScreenshot {

using mac::CGSize;

namespace {
bool hasArea(CGSize s) { return std::isfinite(s.width) && std::isfinite(s.height) && s.width > 0 && s.height > 0; }
constexpr std::uint32_t kCGWindowImageBoundsIgnoreFraming = 1;
// Whole pixels covering a length; never past the largest bitmap side.
int pixels(double length) { return static_cast<int>(std::ceil(std::clamp(length, 1.0, 32768.0))); }

// Pictures that come back together land over successive turns of the main loop, 65,536 pixels a
// turn (one large cell's picture or a few small ones): each turn's commit then draws a couple of
// cells' pictures in a fraction of a millisecond, not a panel's worth at once.
mac::PacedMainQueue& landing() {
    static mac::PacedMainQueue* queue = new mac::PacedMainQueue(1u << 16);  // lives as long as the process, like the main queue
    return *queue;
}
}  // namespace

std::optional<CGSize> targetSize(WindowDisplayMode mode, CGSize area, CGSize window) {
    if (!hasArea(area) || !hasArea(window)) return std::nullopt;
    switch (mode) {
        case WindowDisplayMode::fill:
        case WindowDisplayMode::stretch: return area;
        case WindowDisplayMode::fitTopLeft:
        case WindowDisplayMode::fitTopRight:
        case WindowDisplayMode::fitCenter: break;
    }
    if (window.width / area.width > window.height / area.height) return CGSize{area.width, window.height / window.width * area.width};
    return CGSize{window.width / window.height * area.height, area.height};
}

mac::CGImageRef cropToRatio(const mac::CGImageRef& image, double ratio) {
    if (!image || !(ratio > 0) || !std::isfinite(ratio)) return nullptr;
    double w = image->width(), h = image->height();
    if (!(w > 0) || !(h > 0)) return nullptr;
    if (ratio < w / h) return mac::CGImageCreateWithImageInRect(image, mac::CGRect::make((w - h * ratio) / 2, 0, h * ratio, h));
    return mac::CGImageCreateWithImageInRect(image, mac::CGRect::make(0, (h - w / ratio) / 2, w, w / ratio));
}

void capture(std::function<std::uint32_t()> windowNumber, WindowDisplayMode mode, CGSize target, double scale, Completion completion) {
    if (!std::isfinite(scale) || scale <= 0) scale = 1;
    mac::DispatchQueue::global().async([windowNumber = std::move(windowNumber), mode, target, scale, completion = std::move(completion)] {
        auto image = mac::CGWindowListCreateImageFromArray(mac::CGRectNull, {windowNumber()}, kCGWindowImageBoundsIgnoreFraming);
        mac::NSImageRef picture;
        std::uint64_t cost = 0;  // the pixels its cell draws anew
        if (image) {
            if (mode == WindowDisplayMode::fill)
                if (auto cropped = cropToRatio(image, target.width / target.height)) image = cropped;
            if (auto shown = image->rendition(pixels(target.width * scale), pixels(target.height * scale))) {
                picture = mac::NSImage::makeWithCGImage(shown, target);
                cost = static_cast<std::uint64_t>(shown->width()) * static_cast<std::uint64_t>(shown->height());
            }
        }
        landing().async(cost, [completion, picture] { completion(picture); });
    });
}

}  // namespace zorvo::WindowScreenshot
