#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kz {

// The privacy permissions the kit asks for; none always counts as held by the manager.
enum class KZPermissionAuthType : std::uint8_t { none = 0, accessibility = 1, fullDiskAccess = 2, screenCapture = 3 };

// The case of a raw value; absent for 4 and above.
std::optional<KZPermissionAuthType> makeKZPermissionAuthType(std::uint8_t rawValue);

// One row of the permission window: the permission and the explanation shown under its title.
class KZPermissionModel {
public:
    KZPermissionModel(KZPermissionAuthType authType, std::string desc) : authType_(authType), desc_(std::move(desc)) {}

    KZPermissionAuthType authType() const { return authType_; }
    void setAuthType(KZPermissionAuthType authType) { authType_ = authType; }
    const std::string& desc() const { return desc_; }
    void setDesc(std::string desc) { desc_ = std::move(desc); }

private:
    KZPermissionAuthType authType_;
    std::string desc_;
};

}  // namespace kz
