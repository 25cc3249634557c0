#pragma once

#include <memory>
#include <optional>
#include <string>

#include "AppKit/NSImage.h"
#include "Foundation/NSBundle.h"

namespace kz {

// Where the kit's texts and images live. The kit's code sits in "KZCategory.framework" under the
// main bundle's Frameworks folder when the application ships it that way, else in the main bundle.
std::shared_ptr<mac::NSBundle> KitBundle();

// A kit text: the key looked up in the component's strings table, with an empty default, so a
// missing entry shows the key.
std::string KitLocalizedString(const std::string& key, const std::string& component);

// The path of a file inside the component's image resource bundle ("<component>.bundle"), looked for
// in the main bundle, then in the framework; absent when the bundle or the file is missing.
std::optional<std::string> KitResourcePath(const std::string& component, const std::string& fileName);

// That file as an image; the empty image (no size, nothing to draw) when the bundle or the file is
// missing or the file is no image, so layouts stay as they are.
mac::NSImageRef KitImage(const std::string& component, const std::string& fileName);

}  // namespace kz
