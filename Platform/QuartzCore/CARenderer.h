#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "CoreGraphics/CGGeometry.h"
#include "QuartzCore/CALayer.h"
#include "QuartzCore/PixelRegion.h"
#include "Sim/Bitmap.h"

namespace mac {

// Draws a layer tree into frames it keeps, as Core Animation's render server does. Rules:
// - Each frame compares every layer with what the frame before showed of it: its own drawing (by
//   its version), where it lands on the device, and what it inherits (opacity, clips, masks,
//   filters). The damaged region is the union of the old and the new place of every layer that
//   differs, and of the old place of every layer that no longer shows (hidden, faded out, removed).
//   Only that region is cleared and drawn again; what lies in it is composited anew (a kept backing
//   store is a copy), and layers outside it are not visited at all.
// - Frames are immutable once handed out. A frame is drawn over again only when nobody else holds
//   it; what changed since it was drawn is first copied into it from the newest frame (all of the
//   newest, when it is not one of ours). The first frame, and the first at a new size, is drawn
//   whole.
// - The report of the last frame says what it redrew, for tests and benchmarks.
// Main thread only.
class CARenderer {
public:
    struct Report {
        bool full = false;                     // the frame was drawn whole
        std::vector<CGRect> damage;            // device pixels drawn anew (origin top left, y down)
        std::vector<const CALayer*> redrawn;   // layers whose own drawing changed or first showed; identities only
        std::size_t composited = 0;            // layer drawings composited into the damage, changed or not
        std::int64_t damagedPixels() const;
    };

    CARenderer() = default;
    CARenderer(const CARenderer&) = delete;
    CARenderer& operator=(const CARenderer&) = delete;

    // The tree of `root`, with the frame's user space as the root's own space (y up, as a window's
    // content), in a frame of width × height pixels; the last frame again when nothing changed;
    // empty for an empty size.
    sim::BitmapRef render(CALayer& root, int width, int height);
    const Report& report() const { return report_; }
    // Forgets every frame: the next is drawn whole.
    void reset();

private:
    struct Drawn {
        std::weak_ptr<CALayer> layer;
        CGRect own;
    };
    struct Frame {
        std::weak_ptr<sim::Bitmap> bitmap;
        std::uint64_t serial = 0;
    };
    void measure(CALayer& layer, CGContext& ctx, std::uint64_t inherited, std::size_t index, const CGRect& clip, bool root,
                 PixelRegion& damage, std::vector<Drawn>& drawn);
    // A bitmap showing the newest frame, to draw the next over.
    std::shared_ptr<sim::Bitmap> target(int width, int height);

    std::uint64_t serial_ = 0;  // the measure of the newest frame
    int width_ = 0, height_ = 0;
    sim::BitmapRef current_;
    std::vector<Drawn> drawn_;  // the layers the newest frame shows
    std::deque<Frame> frames_;  // frames drawn, oldest first
    std::deque<std::pair<std::uint64_t, PixelRegion>> history_;  // each recent frame's damage
    Report report_;
};

}  // namespace mac
