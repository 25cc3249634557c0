#include "Sim/Compositor.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "Sim/Machine.h"

namespace mac::sim {

namespace {
cairo_surface_t* surfaceOver(const Bitmap& b) {
    return cairo_image_surface_create_for_data(const_cast<std::uint8_t*>(b.bytes.data()), CAIRO_FORMAT_ARGB32, b.width, b.height, b.bytesPerRow);
}

// Paints a picture over `frame` (in the target's pixels), scaled bilinearly.
void paint(cairo_t* cr, const Bitmap& picture, const CGRect& frame, double alpha) {
    if (picture.isEmpty() || frame.isEmpty()) return;
    cairo_surface_t* source = surfaceOver(picture);
    cairo_save(cr);
    cairo_rectangle(cr, frame.origin.x, frame.origin.y, frame.size.width, frame.size.height);
    cairo_clip(cr);
    cairo_translate(cr, frame.origin.x, frame.origin.y);
    cairo_scale(cr, frame.size.width / picture.width, frame.size.height / picture.height);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
    cairo_surface_destroy(source);
}
}  // namespace

BitmapRef Compositor::renderWindow(const WindowServer& server, std::uint32_t number) {
    auto window = server.window(number);
    auto picture = server.image(number);
    if (!window || !picture) return nullptr;
    int w = PixelsFor(window->frame.size.width), h = PixelsFor(window->frame.size.height);
    if (w == 0 || h == 0) return nullptr;
    // Pixels already at the frame's size are the window as it shows: no copy.
    return picture->render(CGRect::make(0, 0, picture->width(), picture->height()), w, h);
}

BitmapRef Compositor::renderArea(const WindowServer& server, const CGRect& area) {
    auto windows = server.windows();
    std::uint64_t space = server.activeSpace();
    std::erase_if(windows, [space](const WindowRef& w) { return !IsShowing(*w, space); });
    return renderWindows(server, area, windows, true);
}

BitmapRef Compositor::renderWindows(const WindowServer& server, const CGRect& area, const std::vector<WindowRef>& windows, bool overDesktop) {
    int w = PixelsFor(area.size.width), h = PixelsFor(area.size.height);
    auto target = pool_.take(w, h);
    if (target->isEmpty()) return target;
    for (int y = 0; y < h; ++y) std::fill_n(target->row(y), w, overDesktop ? kDesktop : 0u);
    cairo_surface_t* surface = surfaceOver(*target);
    cairo_t* cr = cairo_create(surface);
    cairo_translate(cr, -area.origin.x, -area.origin.y);
    // Back to front: the list is front first.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        const Window& window = **it;
        const CGRect& frame = window.frame;
        CGRect shown = frame.intersection(area);
        if (shown.isEmpty() || frame.isEmpty()) continue;
        auto picture = server.image(window.number);
        if (!picture) continue;
        // Only the part inside the area is drawn, at the size it shows.
        double sx = picture->width() / frame.size.width, sy = picture->height() / frame.size.height;
        CGRect part = CGRect::make((shown.origin.x - frame.origin.x) * sx, (shown.origin.y - frame.origin.y) * sy, shown.size.width * sx,
                                   shown.size.height * sy);
        if (auto pixels = picture->render(part, PixelsFor(shown.size.width), PixelsFor(shown.size.height))) paint(cr, *pixels, shown, window.alpha);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return target;
}

BitmapRef Compositor::renderScreen(const Machine& machine, std::size_t index) {
    auto screens = machine.screens();
    if (index >= screens.size()) return nullptr;
    // Screens are in AppKit's space; the server's is flipped about the primary screen.
    double primaryHeight = screens.front().frame.height();
    const CGRect& f = screens[index].frame;
    CGRect area = CGRect::make(f.minX(), primaryHeight - f.maxY(), f.width(), f.height());
    return renderArea(machine.windowServer(), area);
}

}  // namespace mac::sim
