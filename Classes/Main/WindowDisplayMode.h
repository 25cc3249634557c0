#pragma once

#include <cstdint>
#include <optional>

namespace zorvo {

// How a window picture is fitted into its cell.
enum class WindowDisplayMode : std::uint8_t {
    fitTopLeft = 0,   // scaled to fit keeping its aspect ratio, at the top left
    fitTopRight = 1,  // the same, at the top right
    fitCenter = 2,    // the same, centred
    fill = 3,         // cut at its centre to the cell's aspect ratio, drawn at the cell's size
    stretch = 4,      // drawn at the cell's size without cutting
};

// 0...4 give their case; any other byte gives none.
constexpr std::optional<WindowDisplayMode> makeWindowDisplayMode(std::uint8_t rawValue) {
    return rawValue <= 4 ? std::optional<WindowDisplayMode>(static_cast<WindowDisplayMode>(rawValue)) : std::nullopt;
}

}  // namespace zorvo
