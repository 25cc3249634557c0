#include "QuartzCore/PathCoverage.h"

#include <cairo.h>

#include <cmath>
#include <deque>
#include <utility>

namespace mac {

namespace {
// Larger shapes are not kept: their masks would cost more memory than they save time. The oldest
// coverage goes once more than kKept are kept or their masks hold more than kKeptBytes.
constexpr double kLargestArea = 2048.0 * 2048.0;
constexpr std::size_t kKept = 64;
constexpr std::size_t kKeptBytes = 32u << 20;

struct Run {
    int from = 0, to = 0;  // [from, to)
    int length() const { return to - from; }
    bool holds(const Run& o) const { return from <= o.from && o.to <= to; }
};

// The longest run of wholly covered pixels in a row of `length` mask values.
Run longestRun(const unsigned char* row, int length) {
    Run best;
    for (int i = 0; i < length;) {
        while (i < length && row[i] != 255) ++i;
        int from = i;
        while (i < length && row[i] == 255) ++i;
        if (i - from > best.length()) best = {from, i};
    }
    return best;
}
}  // namespace

struct PathCoverage::Measure {
    CGPath path;
    CGPathFillRule rule;
    CGAffineTransform linear;  // the transform with the fraction of a pixel as its translation
    int x = 0, y = 0;          // the mask's top left pixel
    cairo_surface_t* mask = nullptr;
    PixelRegion inside, touched;

    Measure(CGPath p, CGPathFillRule r, const CGAffineTransform& t) : path(std::move(p)), rule(r), linear(t) {}
    Measure(const Measure&) = delete;
    Measure& operator=(const Measure&) = delete;
    ~Measure() {
        if (mask) cairo_surface_destroy(mask);
    }
    // False when the path is too large to keep.
    bool make() {
        CGRect box = path.boundingBox();
        if (CGRectIsNull(box)) return true;  // an empty path covers nothing
        CGRect device = CGRectIntegral(linear.apply(box));
        if (!CGRectIsFinite(device) || device.size.width * device.size.height > kLargestArea) return false;
        if (device.isEmpty()) return true;
        int w = static_cast<int>(device.size.width), h = static_cast<int>(device.size.height);
        x = static_cast<int>(device.origin.x), y = static_cast<int>(device.origin.y);
        mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
        cairo_t* cr = cairo_create(mask);
        cairo_translate(cr, -x, -y);
        cairo_matrix_t m = {linear.a, linear.b, linear.c, linear.d, linear.tx, linear.ty};
        cairo_transform(cr, &m);
        path.addToCairo(cr);
        cairo_set_fill_rule(cr, rule == CGPathFillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        cairo_fill(cr);
        cairo_destroy(cr);
        cairo_surface_flush(mask);
        const unsigned char* data = cairo_image_surface_get_data(mask);
        int stride = cairo_image_surface_get_stride(mask);
        // Two crossing rectangles hold nearly all of a rounded outline: the band of rows around the
        // widest run that all hold it, and the columns every row that has a run holds, over those
        // rows; its corners are what is left.
        std::vector<Run> runs(static_cast<std::size_t>(h));
        for (int row = 0; row < h; ++row) runs[static_cast<std::size_t>(row)] = longestRun(data + static_cast<std::ptrdiff_t>(row) * stride, w);
        std::size_t widest = 0;
        for (std::size_t i = 1; i < runs.size(); ++i)
            if (runs[i].length() > runs[widest].length()) widest = i;
        if (runs[widest].length() > 0) {
            const Run wide = runs[widest];
            std::size_t first = widest, last = widest + 1;
            while (first > 0 && runs[first - 1].holds(wide)) --first;
            while (last < runs.size() && runs[last].holds(wide)) ++last;
            inside.add(PixelRegion(CGRect::make(x + wide.from, y + static_cast<int>(first), wide.length(), static_cast<int>(last - first))));
            // Upwards and downwards while the rows still hold a common run.
            Run tall = wide;
            std::size_t top = first, bottom = last;
            auto narrowed = [&](std::size_t row) { return Run{std::max(tall.from, runs[row].from), std::min(tall.to, runs[row].to)}; };
            while (top > 0 && narrowed(top - 1).length() > 0) tall = narrowed(--top);
            while (bottom < runs.size() && narrowed(bottom).length() > 0) tall = narrowed(bottom++);
            inside.add(PixelRegion(CGRect::make(x + tall.from, y + static_cast<int>(top), tall.length(), static_cast<int>(bottom - top))));
        }
        touched = PixelRegion(device);
        return true;
    }
};

namespace {
std::deque<std::shared_ptr<const PathCoverage::Measure>>& keptMeasures() {
    static std::deque<std::shared_ptr<const PathCoverage::Measure>> kept;
    return kept;
}
}  // namespace

void PathCoverage::forgetKept() { keptMeasures().clear(); }

PathCoverage::PathCoverage(std::shared_ptr<const Measure> measure, int dx, int dy)
    : measure_(std::move(measure)), dx_(dx), dy_(dy), inside_(measure_->inside), touched_(measure_->touched) {
    inside_.translate(dx, dy);
    touched_.translate(dx, dy);
}

std::unique_ptr<PathCoverage> PathCoverage::of(const CGPath& path, CGPathFillRule rule, const CGAffineTransform& userToDevice) {
    const CGAffineTransform& t = userToDevice;
    if (!std::isfinite(t.tx) || !std::isfinite(t.ty)) return nullptr;
    double ix = std::floor(t.tx), iy = std::floor(t.ty);
    if (std::fabs(ix) > 1e7 || std::fabs(iy) > 1e7) return nullptr;
    CGAffineTransform linear = t;
    linear.tx -= ix;
    linear.ty -= iy;
    auto& kept = keptMeasures();
    std::shared_ptr<const Measure> found;
    for (const auto& m : kept)
        if (m->rule == rule && m->linear == linear && m->path == path) found = m;
    if (!found) {
        auto made = std::make_shared<Measure>(path, rule, linear);
        if (!made->make()) return nullptr;
        kept.push_back(made);
        auto bytes = [](const std::shared_ptr<const Measure>& m) {
            return m->mask ? static_cast<std::size_t>(cairo_image_surface_get_stride(m->mask)) * static_cast<std::size_t>(cairo_image_surface_get_height(m->mask)) : 0;
        };
        std::size_t total = 0;
        for (const auto& m : kept) total += bytes(m);
        while (kept.size() > 1 && (kept.size() > kKept || total > kKeptBytes)) {
            total -= bytes(kept.front());
            kept.pop_front();
        }
        found = std::move(made);
    }
    return std::unique_ptr<PathCoverage>(new PathCoverage(found, static_cast<int>(ix), static_cast<int>(iy)));
}

void PathCoverage::mask(cairo_t* cr) const {
    if (!measure_->mask) return;  // covers nothing: nothing shows
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    cairo_identity_matrix(cr);
    cairo_mask_surface(cr, measure_->mask, measure_->x + dx_, measure_->y + dy_);
    cairo_set_matrix(cr, &m);
}

}  // namespace mac
