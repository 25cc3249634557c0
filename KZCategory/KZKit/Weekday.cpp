#include "KZKit/Weekday.h"

#include <array>

namespace kz {

namespace {
constexpr std::array<const char*, 7> kNames{"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
}  // namespace

std::string rawValue(Weekday day) { return kNames[static_cast<std::size_t>(day)]; }

std::optional<Weekday> makeWeekday(const std::string& raw) {
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (raw == kNames[i]) return static_cast<Weekday>(i);
    return std::nullopt;
}

}  // namespace kz
