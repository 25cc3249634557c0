#pragma once

#include <cstddef>
#include <optional>

#include "CoreGraphics/CGAffineTransform.h"
#include "CoreGraphics/CGColor.h"
#include "CoreGraphics/CGGeometry.h"
#include "CoreGraphics/CGImage.h"

namespace mac {

// Rasters of layers' boxes, shared by every layer that draws the same one: a background or a border
// drawn from nothing but the layer's bounds, corners and colours is the same picture whoever draws
// it, so the cells of a panel, and the panel of every switch, draw theirs once. A raster is kept for
// the process, the oldest going once more than kKept are kept or they hold more than kKeptBytes.
// Main thread only.
class KeptRasters {
public:
    static constexpr std::size_t kKept = 64;
    static constexpr std::size_t kKeptBytes = 32u << 20;

    // What a box's raster is drawn from, and where on the device's pixel grid it starts.
    struct Box {
        int part = 0;  // which of the layer's parts (below its sublayers or above)
        CGRect bounds;
        CGFloat cornerRadius = 0;
        unsigned corners = 0;
        std::optional<CGColor> fill, stroke;
        CGFloat lineWidth = 0;
        CGAffineTransform linear;  // to the device, within a pixel
        bool operator==(const Box&) const = default;
    };
    struct Raster {
        int x = 0, y = 0;  // its top left pixel, relative to the whole-pixel placement
        CGImageRef image;
    };

    static std::optional<Raster> find(const Box& box);
    static void keep(const Box& box, const Raster& raster);
    // Lets go of every raster kept (those in use stay with their layers).
    static void forgetKept();
};

}  // namespace mac
