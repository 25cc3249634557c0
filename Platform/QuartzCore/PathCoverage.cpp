#include "QuartzCore/PathCoverage.h"

#include <cairo.h>

#include <cmath>
#include <deque>
#include <utility>

namespace mac {

namespace {
// Larger shapes are not kept: their masks would cost more memory than they save time.
constexpr double kLargestArea = 4096.0 * 4096.0;
constexpr std::size_t kKept = 64;

struct Run {
    int from = 0, to = 0;  // [from, to)
    int length() const { return to - from; }
    bool holds(const Run& o) const { return from <= o.from && o.to <= to; }
};

// The longest run of wholly covered pixels along each of `count` lines of `length` pixels.
template <class At>
std::vector<Run> longestRuns(int count, int length, At at) {
    std::vector<Run> runs(static_cast<std::size_t>(count));
    for (int line = 0; line < count; ++line) {
        Run best, current;
        bool in = false;
        for (int i = 0; i <= length; ++i) {
            bool full = i < length && at(line, i) == 255;
            if (full && !in) current.from = i, in = true;
            if (!full && in) {
                current.to = i, in = false;
                if (current.length() > best.length()) best = current;
            }
        }
        runs[static_cast<std::size_t>(line)] = best;
    }
    return runs;
}

// The band of lines around the longest run that all hold it: (the run, the lines).
std::pair<Run, Run> widestBand(const std::vector<Run>& runs) {
    std::size_t widest = 0;
    for (std::size_t i = 1; i < runs.size(); ++i)
        if (runs[i].length() > runs[widest].length()) widest = i;
    if (runs.empty() || runs[widest].length() == 0) return {};
    Run run = runs[widest];
    std::size_t first = widest, last = widest + 1;
    while (first > 0 && runs[first - 1].holds(run)) --first;
    while (last < runs.size() && runs[last].holds(run)) ++last;
    return {run, Run{static_cast<int>(first), static_cast<int>(last)}};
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
        auto at = [&](int row, int column) { return data[static_cast<std::ptrdiff_t>(row) * stride + column]; };
        // Two crossing rectangles hold nearly all of a rounded outline; its corners are what is left.
        auto [rowRun, rows] = widestBand(longestRuns(h, w, at));
        auto [columnRun, columns] = widestBand(longestRuns(w, h, [&](int column, int row) { return at(row, column); }));
        inside.add(PixelRegion(CGRect::make(x + rowRun.from, y + rows.from, rowRun.length(), rows.length())));
        inside.add(PixelRegion(CGRect::make(x + columns.from, y + columnRun.from, columns.length(), columnRun.length())));
        touched = PixelRegion(device);
        return true;
    }
};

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
    static std::deque<std::shared_ptr<const Measure>> kept;
    std::shared_ptr<const Measure> found;
    for (const auto& m : kept)
        if (m->rule == rule && m->linear == linear && m->path == path) found = m;
    if (!found) {
        auto made = std::make_shared<Measure>(path, rule, linear);
        if (!made->make()) return nullptr;
        if (kept.size() >= kKept) kept.pop_front();
        kept.push_back(made);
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
