#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unicode/uversion.h>

#include "ObjC/Date.h"
#include "Foundation/TimeZone.h"

U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

namespace mac {

// What a field reads as when the calendar has no answer (a moment outside its range).
inline constexpr std::int64_t NSDateComponentUndefined = std::numeric_limits<std::int64_t>::max();

enum class CalendarComponent { year, month, day, hour, minute, second, weekday, weekOfMonth, weekOfYear };

// Calendar fields; absent ones are not set. Months count from 1, weekdays from 1 (Sunday) to 7.
struct DateComponents {
    std::optional<std::int64_t> year, month, day, hour, minute, second, weekday, weekOfMonth, weekOfYear;

    std::optional<std::int64_t> value(CalendarComponent component) const;
    void setValue(std::optional<std::int64_t> value, CalendarComponent component);
};

struct DateInterval {
    Date start;
    double duration = 0;
    Date end() const { return start.addingTimeInterval(duration); }
};

// A half-open range of field values, as Foundation's ranges are: lowerBound ..< upperBound.
struct CalendarRange {
    std::int64_t lowerBound = 0, upperBound = 0;
    std::int64_t count() const { return upperBound - lowerBound; }
};

// The Gregorian calendar over ICU, with a time zone, a first weekday and the minimum days of the
// first week. A value: every operation works on a fresh ICU calendar, so one Calendar may be used
// from any thread. Arithmetic works on calendar fields, so adding a day across a change of daylight
// saving keeps the time of day.
class Calendar {
public:
    enum class Identifier { gregorian };

    // The user's calendar: the machine's time zone, and its first weekday and minimum days when set,
    // else those of the user's current locale.
    static Calendar current();
    static Calendar make(Identifier identifier);

    const TimeZone& timeZone() const { return timeZone_; }
    void setTimeZone(const TimeZone& zone) { timeZone_ = zone; }
    int firstWeekday() const { return firstWeekday_; }
    void setFirstWeekday(int weekday);
    int minimumDaysInFirstWeek() const { return minimumDays_; }
    void setMinimumDaysInFirstWeek(int days);

    // NSDateComponentUndefined when the calendar has no answer.
    std::int64_t component(CalendarComponent component, const Date& date) const;
    DateComponents dateComponents(const std::set<CalendarComponent>& components, const Date& date) const;
    // The difference from one moment to another in the given units, largest first (years, months,
    // days, hours, minutes, seconds); other components are left absent.
    DateComponents dateComponents(const std::set<CalendarComponent>& components, const Date& from, const Date& to) const;
    // The first moment matching the fields; fields out of their range carry over, as in Foundation.
    std::optional<Date> date(const DateComponents& components) const;
    // The date `value` units later (earlier when negative), keeping smaller fields and clamping a
    // day the target month lacks.
    std::optional<Date> dateByAdding(CalendarComponent component, std::int64_t value, const Date& date) const;
    // The year, month, day, hour, minute or second that holds the date.
    std::optional<DateInterval> dateInterval(CalendarComponent component, const Date& date) const;
    // Days in the month or year, or months in the year, that hold the date.
    std::optional<CalendarRange> range(CalendarComponent smaller, CalendarComponent larger, const Date& date) const;

private:
    Calendar(TimeZone zone, int firstWeekday, int minimumDays)
        : timeZone_(std::move(zone)), firstWeekday_(firstWeekday), minimumDays_(minimumDays) {}
    std::unique_ptr<icu::Calendar> icuCalendar() const;

    TimeZone timeZone_;
    int firstWeekday_;
    int minimumDays_;
};

}  // namespace mac
