#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ObjC/Date.h"
#include "KZKit/Weekday.h"

namespace kz {

// Calendar fields, arithmetic and formatting of dates in the user's current calendar (its time zone
// and first weekday at the moment of the call). Formatting uses the fixed locale "en_US_POSIX".
// Arithmetic moves calendar fields: a day later is the same time of day on the next day, across a
// change of daylight saving too. At the very ends of the representable range, where the calendar has
// no answer, fields read as mac::NSDateComponentUndefined and arithmetic gives the date itself.

std::int64_t year(const mac::Date& date);
std::int64_t month(const mac::Date& date);
std::int64_t day(const mac::Date& date);
std::int64_t hour(const mac::Date& date);
std::int64_t minute(const mac::Date& date);
std::int64_t second(const mac::Date& date);
// Under a Sunday-first calendar 1 on 1 January, otherwise the calendar's week of the year of the
// day before, so that weeks run from Monday to Sunday; under any other first weekday the calendar's
// own week of the year.
std::int64_t week(const mac::Date& date);
// The English day name of the date; absent only where the calendar has no answer.
std::optional<Weekday> weekday(const mac::Date& date);
std::int64_t weekIndexOfMonth(const mac::Date& date);

mac::Date dateAdd(const mac::Date& date, std::int64_t days);
mac::Date yesterday(const mac::Date& date);
// A month earlier or later, the day clamped to the target month (31 March → 28 or 29 February).
mac::Date dayOfPreviousMonth(const mac::Date& date);
mac::Date dayOfNextMonth(const mac::Date& date);
// Day 1 of the date's month at 00:00, and 00:00 of its last day.
mac::Date firstDayOfMonth(const mac::Date& date);
mac::Date lastDayOfMonth(const mac::Date& date);
mac::Date firstDayOfCurrentMonth();
mac::Date lastDayOfCurrentMonth();
std::int64_t dayCountOfMonth(const mac::Date& date);
// Days of the date's year, and of a calendar year (365 or 366); 0 where the calendar has no answer.
std::int64_t daysInYear(const mac::Date& date);
std::int64_t daysInYear(std::int64_t year);
// Seven days at the date's time of day: Monday to Sunday under a Sunday-first calendar, Sunday to
// Saturday under any other.
std::vector<mac::Date> daysForWholeWeek(const mac::Date& date);

// Equal fields, compared from the year down; sameWeek compares year, month, then week.
bool sameYear(const mac::Date& date, const mac::Date& other);
bool sameMonth(const mac::Date& date, const mac::Date& other);
bool sameWeek(const mac::Date& date, const mac::Date& other);
bool sameDay(const mac::Date& date, const mac::Date& other);
bool sameHour(const mac::Date& date, const mac::Date& other);
bool sameMinute(const mac::Date& date, const mac::Date& other);

// The date in the pattern, in the current time zone.
std::string stringValue(const mac::Date& date, const std::string& format);
// The moment `timestamp` seconds after 1970-01-01 00:00 UTC in the pattern.
std::string string(double timestamp, const std::string& format);
// The text read with the pattern, in "Asia/Shanghai" when `chinaTimeZone` is set, else in the
// current zone; absent unless the whole text fits the pattern and names a date that exists.
std::optional<mac::Date> date(const std::string& text, const std::string& format, bool chinaTimeZone);

}  // namespace kz
