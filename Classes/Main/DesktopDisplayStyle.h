#pragma once

#include <cstdint>
#include <optional>

namespace zorvo {

// How the switcher panels are arranged.
enum class DesktopDisplayStyle : std::uint8_t {
    perScreen = 0,  // a panel on every screen with the windows that lie on it
    single = 1,     // one panel on the main screen with every entry
};

// 0 and 1 give their case; any other byte gives none.
constexpr std::optional<DesktopDisplayStyle> makeDesktopDisplayStyle(std::uint8_t rawValue) {
    return rawValue <= 1 ? std::optional<DesktopDisplayStyle>(static_cast<DesktopDisplayStyle>(rawValue)) : std::nullopt;
}

}  // namespace zorvo
