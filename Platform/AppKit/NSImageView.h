#pragma once

#include <memory>

#include "AppKit/NSControl.h"
#include "AppKit/NSImage.h"

namespace mac {

enum class NSImageAlignment : std::uint64_t {
    center = 0, top = 1, topLeft = 2, topRight = 3, left = 4, bottom = 5, bottomLeft = 6, bottomRight = 7, right = 8
};
enum class NSImageScaling : std::uint64_t { proportionallyDown = 0, axesIndependently = 1, none = 2, proportionallyUpOrDown = 3 };

// Shows an image within its bounds, scaled and aligned as asked. The image is the contents of a
// layer of its own laid over the image's rectangle: pixels that already have the size they show at
// go in as they are (a picture prepared at its drawn size costs the main thread nothing to show),
// others are drawn at that size once (CGImage's renditions); kept until the image, the size or the
// settings change.
class NSImageView : public NSControl {
    MAC_OBJECT(NSImageView)
public:
    static std::shared_ptr<NSImageView> make(const CGRect& frame = CGRectZero) { return makeView<NSImageView>(frame); }
    static std::shared_ptr<NSImageView> imageViewWithImage(const NSImageRef& image);

    NSImageRef image() const { return image_; }
    void setImage(const NSImageRef& image);
    NSImageAlignment imageAlignment() const { return alignment_; }
    void setImageAlignment(NSImageAlignment alignment);
    NSImageScaling imageScaling() const { return scaling_; }
    void setImageScaling(NSImageScaling scaling);
    bool isEditable() const { return false; }
    // Where the image lands inside the bounds (in the view's space).
    CGRect imageRect() const;

    bool wantsUpdateLayer() const override { return true; }
    void updateLayer() override;
    // Showing only, it takes no clicks: they go to what lies behind it (a collection item, say).
    void mouseDown(const NSEventRef& event) override;
    void mouseDragged(const NSEventRef& event) override;
    void mouseUp(const NSEventRef& event) override;

protected:
    NSImageView() = default;

private:
    NSImageRef image_;
    std::shared_ptr<CALayer> imageLayer_;
    NSImageAlignment alignment_ = NSImageAlignment::center;
    NSImageScaling scaling_ = NSImageScaling::proportionallyDown;
};

}  // namespace mac
