#pragma once

#include <memory>

#include "AppKit/NSImageView.h"

namespace kz {

// Replaces the view's image by a copy of the view's size that fills it with the image's aspect
// ratio kept, cropping the overflowing side equally at both ends (NSImageView.aspectFill). The copy
// is drawn on a global queue and set on the main queue, and only while the view still shows the
// image it was cut from. Nothing happens without an image or when a side is not positive.
void aspectFill(const std::shared_ptr<mac::NSImageView>& view);

}  // namespace kz
