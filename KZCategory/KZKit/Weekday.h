#pragma once

#include <optional>
#include <string>

namespace kz {

// The days of the week by their English names.
enum class Weekday { monday, tuesday, wednesday, thursday, friday, saturday, sunday };

// "Monday" ... "Sunday".
std::string rawValue(Weekday day);
// An exact, case-sensitive match of one of the seven names.
std::optional<Weekday> makeWeekday(const std::string& rawValue);

}  // namespace kz
