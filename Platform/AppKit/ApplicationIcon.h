#pragma once

#include <string>

#include "AppKit/NSImage.h"

namespace mac {

// The icon Launch Services shows for an application bundle (a Mac path): the image its Info.plist
// names under "CFBundleIconFile" in Contents/Resources (as named, else with ".icns", else ".png"),
// else the generic application icon.
NSImageRef ApplicationIcon(const std::string& bundlePath);
// The generic application icon: 32 × 32 points, drawn at 32 and 256 pixels. One shared image.
NSImageRef GenericApplicationIcon();

}  // namespace mac
