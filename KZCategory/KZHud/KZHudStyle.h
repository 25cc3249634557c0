#pragma once

#include <cstdint>
#include <optional>

#include "AppKit/NSFont.h"

namespace kz {

// How a HUD looks: decided from the application's appearance when applied (auto), dark vibrancy
// with white text and icons, or light vibrancy with black ones.
enum class KZHudStyle : std::uint8_t { auto_ = 0, dark = 1, light = 2 };

// The style of a raw value; none above 2.
std::optional<KZHudStyle> KZHudStyleFromRawValue(std::uint8_t raw);

// The process-wide look of new HUDs.
struct KZHudConfig {
    KZHudStyle style = KZHudStyle::auto_;
    mac::NSFontRef textFont;  // none: the system font of size 16
    bool movable = true;      // whether a drag on the HUD moves the covered window
};

}  // namespace kz
