#pragma once

#include <optional>
#include <string>

namespace kz {

// The maker's update policy for an application, as its policy document states it. Each field is
// named like the element that fills it; a fresh model has none.
struct KZUpdateXMLModel {
    std::optional<std::string> Name;
    std::optional<std::string> BundleId;
    std::optional<std::string> MiniVersion;
    std::optional<std::string> ExpiredOSVersion;
    std::optional<std::string> ExpiredDate;  // "yyyy-MM-dd"
    std::optional<bool> ForceUpdateToTheLatest;

    bool operator==(const KZUpdateXMLModel&) const = default;
};

}  // namespace kz
