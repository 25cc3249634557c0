#include "KZHud/KZHudStyle.h"

namespace kz {

std::optional<KZHudStyle> KZHudStyleFromRawValue(std::uint8_t raw) {
    if (raw > 2) return std::nullopt;
    return static_cast<KZHudStyle>(raw);
}

}  // namespace kz
