#pragma once

#include <memory>
#include <optional>

#include "AppKit/NSColor.h"
#include "AppKit/NSView.h"
#include "QuartzCore/CAShapeLayer.h"

namespace kz {

// Four corner radii in the outline's own coordinates (top: the edge at the smaller y).
struct NSViewMaskCorner {
    mac::CGFloat topLeft = 0, topRight = 0, bottomRight = 0, bottomLeft = 0;
    bool operator==(const NSViewMaskCorner&) const = default;
};

// Continuous corners for any view: a shape mask on the view's layer and an optional border along
// the same outline (the lowest sublayer). The outline follows the view by itself: the first use
// exchanges NSView's setFrameSize:, layout and viewWillDraw, once per process, so that each
// rebuilds the outline of the views that use corners. Setting changes nothing on screen until then.
void setSmoothCorner(const std::shared_ptr<mac::NSView>& view, mac::CGFloat radius);
// On when any radius is positive (negative ones are kept as given); off otherwise, which removes the
// mask at once and leaves a border layer where it is.
void setSmoothCorner(const std::shared_ptr<mac::NSView>& view, mac::CGFloat topLeft, mac::CGFloat topRight, mac::CGFloat bottomRight,
                     mac::CGFloat bottomLeft);
// A border `width` wide (stroked 2 × width along the mask's edge) when width > 0; removed otherwise.
// A border already made takes a new colour and width at once, without a layout.
void setSmoothCornerBorder(const std::shared_ptr<mac::NSView>& view, const mac::NSColorRef& color, mac::CGFloat width);
// Rebuilds mask and border from the layer's bounds (the exchanged methods call it).
void updateSmoothCorner(mac::NSView& view);

// The view's state, for inspection.
std::optional<NSViewMaskCorner> smoothCornerRadii(const mac::NSView& view);
std::shared_ptr<mac::CAShapeLayer> smoothCornerMaskLayer(const mac::NSView& view);
std::shared_ptr<mac::CAShapeLayer> smoothCornerBorderLayer(const mac::NSView& view);

}  // namespace kz
