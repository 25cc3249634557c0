#include "QuartzCore/CARenderer.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

#include "CoreImage/CIFilter.h"
#include "Sim/BitmapPool.h"

namespace mac {

namespace {
// Measures of every renderer count together, so a record never matches a renderer it was not for.
std::uint64_t nextSerial() {
    static std::uint64_t serial = 0;
    return ++serial;
}

// Frames kept to draw over, and recent damage kept to bring an older one up to date.
constexpr std::size_t kFramesKept = 3;
constexpr std::size_t kHistoryKept = 4;

std::uint64_t mix(std::uint64_t seed, std::uint64_t value) {
    // 64-bit combine in the manner of boost::hash_combine.
    return seed ^ (value + 0x9e3779b97f4a7c15ull + (seed << 12) + (seed >> 4));
}

std::uint64_t bitsOf(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

std::uint64_t mixRect(std::uint64_t seed, const CGRect& r) {
    for (double v : {r.origin.x, r.origin.y, r.size.width, r.size.height}) seed = mix(seed, bitsOf(v));
    return seed;
}

// The device pixels of a rectangle of the user space, within `clip`.
CGRect deviceExtent(const CGContext& ctx, const CGRect& local, const CGRect& clip) {
    if (CGRectIsNull(local) || !CGRectIsFinite(local)) return CGRectNull;
    CGRect device = CGRectIntegral(ctx.ctm().apply(CGRectStandardize(local)));
    if (!CGRectIsFinite(device)) return clip;
    CGRect within = device.intersection(clip);
    return within.isEmpty() ? CGRectNull : within;
}

// Draws are measured against a context that draws nothing, placed as the frame's is.
CGContextRef measuringContext(int height) {
    auto ctx = CGContext::makeBitmap(1, 1);
    ctx->translateBy(0, 1 - height);
    return ctx;
}
}  // namespace

std::int64_t CARenderer::Report::damagedPixels() const {
    std::int64_t total = 0;
    for (const auto& r : damage) total += static_cast<std::int64_t>(r.size.width * r.size.height);
    return total;
}

void CARenderer::reset() {
    serial_ = 0;
    width_ = height_ = 0;
    current_.reset();
    drawn_.clear();
    frames_.clear();
    history_.clear();
}

void CARenderer::measure(CALayer& layer, CGContext& ctx, std::uint64_t inherited, std::size_t index, const CGRect& clip, bool root,
                         PixelRegion& damage, std::vector<Drawn>& drawn) {
    if (layer.hidden_) return;
    float opacity = layer.shownOpacity();
    if (opacity <= 0) return;
    layer.displayIfNeeded();
    ctx.saveGState();
    if (!root) layer.applyPlacement(ctx);
    // What the layer passes on to its tree: its place among its siblings (what it covers), its
    // opacity, its clips and its mask and filters.
    std::uint64_t composite = mix(mix(inherited, index), bitsOf(opacity));
    CGRect within = clip;
    if (layer.masksToBounds_) {
        composite = mixRect(mix(mix(composite, 1), bitsOf(layer.cornerRadius_) ^ layer.maskedCorners_), layer.bounds_);
        within = deviceExtent(ctx, layer.bounds_, within);
    }
    if (const auto& mask = layer.mask_) {
        mask->displayIfNeeded();
        composite = mix(mix(composite, reinterpret_cast<std::uintptr_t>(mask.get())), mask->treeVersion_);
        if (mask->sublayers_.empty()) {
            ctx.saveGState();
            mask->applyPlacement(ctx);
            within = deviceExtent(ctx, mask->ownExtent(), within);
            ctx.restoreGState();
        }
    }
    for (const auto& filter : layer.filters_) composite = mix(composite, reinterpret_cast<std::uintptr_t>(filter.get()));
    if (CGRectIsNull(within)) within = CGRect{};
    // A filter may colour what the layer leaves clear: it reaches as far as its clip.
    CGRect own = layer.filters_.empty() ? deviceExtent(ctx, layer.ownExtent(), within) : (within.isEmpty() ? CGRectNull : within);
    CALayer::Shown& shown = layer.shown_;
    bool seen = shown.renderer == this && shown.serial == serial_ && serial_ != 0;
    bool redrawn = !seen || shown.content != layer.contentVersion_;
    if (redrawn || !(shown.transform == ctx.ctm()) || shown.composite != composite || !(shown.own == own)) {
        if (seen) damage.add(PixelRegion(shown.own));
        damage.add(PixelRegion(own));
        if (redrawn && !CGRectIsNull(own)) report_.redrawn.push_back(&layer);
    }
    shown = {this, 0, layer.contentVersion_, ctx.ctm(), composite, own, own};
    drawn.push_back({layer.self<CALayer>(), own});
    std::vector<std::shared_ptr<CALayer>> sublayers = layer.sublayers_;
    for (std::size_t i = 0; i < sublayers.size(); ++i) {
        const auto& sublayer = sublayers[i];
        std::size_t before = drawn.size();
        measure(*sublayer, ctx, composite, i, within, false, damage, drawn);
        if (drawn.size() > before) shown.tree = CGRectUnion(shown.tree, sublayer->shown_.tree);
    }
    ctx.restoreGState();
}

sim::BitmapRef CARenderer::render(CALayer& root, int width, int height) {
    report_ = {};
    if (width <= 0 || height <= 0) {
        reset();
        return nullptr;
    }
    CALayer::FrozenTime time;
    if (width != width_ || height != height_) reset();
    width_ = width, height_ = height;

    // Measure: what every shown layer looks like now, against what the newest frame showed.
    auto probe = measuringContext(height);
    PixelRegion damage;
    std::vector<Drawn> drawn;
    drawn.reserve(drawn_.size());
    measure(root, *probe, 0, 0, CGRect::make(0, 0, width, height), true, damage, drawn);
    std::uint64_t serial = nextSerial();
    for (auto& d : drawn)
        if (auto layer = d.layer.lock()) layer->shown_.serial = serial;
    for (const auto& d : drawn_) {
        auto layer = d.layer.lock();
        if (!layer || layer->shown_.renderer != this || layer->shown_.serial != serial) damage.add(PixelRegion(d.own));
    }
    drawn_ = std::move(drawn);
    serial_ = serial;
    damage.intersect(PixelRegion(CGRect::make(0, 0, width, height)));
    if (current_ && damage.isEmpty()) return current_;

    // The first frame, and the first at a new size, is drawn whole.
    report_.full = !current_;
    PixelRegion repaint = report_.full ? PixelRegion(CGRect::make(0, 0, width, height)) : damage;
    auto bitmap = target(width, height);
    history_.emplace_back(serial, repaint);
    if (history_.size() > kHistoryKept) history_.pop_front();
    std::erase_if(frames_, [&](const Frame& f) { return f.bitmap.expired() || f.bitmap.lock() == bitmap; });
    frames_.push_back({bitmap, serial});
    if (frames_.size() > kFramesKept) frames_.pop_front();

    {
        // The tree clears what it redraws as it draws it.
        auto ctx = CGContext::makeBitmap(bitmap);
        repaint.clip(ctx->cairo());
        root.renderRegion(*ctx, repaint, this, serial, &report_.composited);
    }
    report_.damage = repaint.rects();
    current_ = bitmap;
    return current_;
}

std::shared_ptr<sim::Bitmap> CARenderer::target(int width, int height) {
    auto& pool = sim::BitmapPool::frames();
    if (!current_) return pool.takeAsIs(width, height, {});
    // An older frame nobody else holds is brought up to date by copying from the newest what
    // changed since it was drawn; the newest of them needs the least.
    std::vector<const sim::Bitmap*> older;
    for (auto it = frames_.rbegin(); it != frames_.rend(); ++it)
        if (auto bitmap = it->bitmap.lock(); bitmap && bitmap != current_) older.push_back(bitmap.get());
    auto taken = pool.takeAsIs(width, height, older);
    auto frame = std::find_if(frames_.begin(), frames_.end(), [&](const Frame& f) { return f.bitmap.lock() == taken; });
    PixelRegion stale;
    bool known = false;
    if (frame != frames_.end()) {
        for (const auto& [serial, region] : history_) {
            if (serial == frame->serial) known = true;
            if (serial > frame->serial) stale.add(region);
        }
    }
    if (!known) stale = PixelRegion(CGRect::make(0, 0, width, height));
    for (const CGRect& r : stale.rects()) {
        auto x = static_cast<std::size_t>(r.origin.x) * 4, bytes = static_cast<std::size_t>(r.size.width) * 4;
        for (int y = static_cast<int>(r.origin.y); y < static_cast<int>(r.maxY()); ++y) {
            std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(current_->bytesPerRow);
            std::copy_n(current_->bytes.begin() + static_cast<std::ptrdiff_t>(row + x), bytes, taken->bytes.begin() + static_cast<std::ptrdiff_t>(row + x));
        }
    }
    return taken;
}

}  // namespace mac
