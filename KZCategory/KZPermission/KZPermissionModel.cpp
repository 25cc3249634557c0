/*
 * Converts a raw byte to a KZPermissionAuthType, rejecting anything above screenCapture's 3.
 */
#include "KZPermission/KZPermissionModel.h"

namespace kz {

std::optional<KZPermissionAuthType> makeKZPermissionAuthType(std::uint8_t rawValue) {
    if (rawValue > static_cast<std::uint8_t>(KZPermissionAuthType::screenCapture)) return std::nullopt;
    return static_cast<KZPermissionAuthType>(rawValue);
}

}  // namespace kz
