#pragma once

#include <memory>

#include "CoreGraphics/CGAffineTransform.h"
#include "CoreGraphics/CGPath.h"
#include "QuartzCore/PixelRegion.h"

typedef struct _cairo cairo_t;

namespace mac {

// A path filled on a device, kept as its coverage: an 8-bit mask of the pixels it reaches, the few
// rectangles of pixels it covers wholly (`inside`) and the box of every pixel it touches. A clip to
// the path changes nothing inside and everything outside that box, so a layer clipped to a rounded
// outline draws most of its area unclipped and masks only near its edge. The coverage of a path, a
// transform and the fraction of a pixel it is placed at is made once and kept for the process (the
// cells of a panel share one); masking with it is exact per pixel, whatever else is clipped. Main
// thread only.
class PathCoverage {
public:
    // None for a path too large to keep.
    static std::unique_ptr<PathCoverage> of(const CGPath& path, CGPathFillRule rule, const CGAffineTransform& userToDevice);

    const PixelRegion& inside() const { return inside_; }
    const PixelRegion& touched() const { return touched_; }
    // Paints cairo's current source through the coverage (in device space).
    void mask(cairo_t* cr) const;
    // Lets go of every coverage kept (those in use stay with their users).
    static void forgetKept();

    struct Measure;

private:
    PathCoverage(std::shared_ptr<const Measure> measure, int dx, int dy);
    std::shared_ptr<const Measure> measure_;
    int dx_, dy_;
    PixelRegion inside_, touched_;
};

}  // namespace mac
