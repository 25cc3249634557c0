#include "KZKit/Date+KZ.h"

#include <array>
#include <limits>

#include "Foundation/Calendar.h"
#include "Foundation/DateFormatter.h"

namespace kz {

namespace {

using mac::Calendar;
using mac::CalendarComponent;

constexpr const char* kFixedLocale = "en_US_POSIX";
constexpr const char* kChinaTimeZone = "Asia/Shanghai";

std::int64_t field(CalendarComponent component, const mac::Date& date) { return Calendar::current().component(component, date); }

mac::Date adding(CalendarComponent component, std::int64_t value, const mac::Date& date) {
    return Calendar::current().dateByAdding(component, value, date).value_or(date);
}

std::shared_ptr<mac::DateFormatter> formatter(const std::string& format, const mac::TimeZone& zone) {
    auto f = mac::DateFormatter::make();
    f->setLocale(mac::NSLocale::make(kFixedLocale));
    f->setDateFormat(format);
    f->setTimeZone(zone);
    return f;
}

// The fields compared from the year down, `count` of them; the week stands in for the day when asked.
bool sameFields(const mac::Date& a, const mac::Date& b, std::size_t count, bool byWeek = false) {
    constexpr std::array<CalendarComponent, 5> kFields{CalendarComponent::year, CalendarComponent::month, CalendarComponent::day,
                                                       CalendarComponent::hour, CalendarComponent::minute};
    for (std::size_t i = 0; i < count; ++i) {
        bool weekInstead = byWeek && kFields[i] == CalendarComponent::day;
        if (weekInstead ? week(a) != week(b) : field(kFields[i], a) != field(kFields[i], b)) return false;
    }
    return true;
}

}  // namespace

std::int64_t year(const mac::Date& date) { return field(CalendarComponent::year, date); }
std::int64_t month(const mac::Date& date) { return field(CalendarComponent::month, date); }
std::int64_t day(const mac::Date& date) { return field(CalendarComponent::day, date); }
std::int64_t hour(const mac::Date& date) { return field(CalendarComponent::hour, date); }
std::int64_t minute(const mac::Date& date) { return field(CalendarComponent::minute, date); }
std::int64_t second(const mac::Date& date) { return field(CalendarComponent::second, date); }

std::int64_t week(const mac::Date& date) {
    // The day before only suits a Sunday-first calendar, whose Sundays it moves into the week
    // before so that weeks run Monday to Sunday; under any other first weekday it would move the
    // week's last day into the next week, so those calendars count their own weeks.
    if (Calendar::current().firstWeekday() != 1) return field(CalendarComponent::weekOfYear, date);
    if (month(date) == 1 && day(date) == 1) return 1;
    return field(CalendarComponent::weekOfYear, yesterday(date));
}

std::optional<Weekday> weekday(const mac::Date& date) { return makeWeekday(stringValue(date, "EEEE")); }

std::int64_t weekIndexOfMonth(const mac::Date& date) { return field(CalendarComponent::weekOfMonth, date); }

mac::Date dateAdd(const mac::Date& date, std::int64_t days) { return adding(CalendarComponent::day, days, date); }
mac::Date yesterday(const mac::Date& date) { return dateAdd(date, -1); }
mac::Date dayOfPreviousMonth(const mac::Date& date) { return adding(CalendarComponent::month, -1, date); }
mac::Date dayOfNextMonth(const mac::Date& date) { return adding(CalendarComponent::month, 1, date); }

mac::Date firstDayOfMonth(const mac::Date& date) {
    auto interval = Calendar::current().dateInterval(CalendarComponent::month, date);
    return interval ? interval->start : date;
}

mac::Date lastDayOfMonth(const mac::Date& date) {
    auto interval = Calendar::current().dateInterval(CalendarComponent::month, date);
    if (!interval) return date;
    return Calendar::current().dateByAdding(CalendarComponent::day, -1, interval->end()).value_or(date);
}

mac::Date firstDayOfCurrentMonth() { return firstDayOfMonth(mac::Date::now()); }
mac::Date lastDayOfCurrentMonth() { return lastDayOfMonth(mac::Date::now()); }

std::int64_t dayCountOfMonth(const mac::Date& date) {
    auto days = Calendar::current().range(CalendarComponent::day, CalendarComponent::month, date);
    return days ? days->count() : 0;
}

std::int64_t daysInYear(const mac::Date& date) { return daysInYear(year(date)); }

std::int64_t daysInYear(std::int64_t calendarYear) {
    if (calendarYear == std::numeric_limits<std::int64_t>::max()) return 0;
    Calendar calendar = Calendar::current();
    mac::DateComponents start, end;
    start.year = calendarYear;
    end.year = calendarYear + 1;
    auto from = calendar.date(start), to = calendar.date(end);
    if (!from || !to) return 0;
    return calendar.dateComponents({CalendarComponent::day}, *from, *to).day.value_or(0);
}

std::vector<mac::Date> daysForWholeWeek(const mac::Date& date) {
    std::int64_t weekdayNumber = field(CalendarComponent::weekday, date);
    std::int64_t offset = weekdayNumber - (Calendar::current().firstWeekday() == 1 ? 2 : 1);
    mac::Date first = dateAdd(date, -offset);
    std::vector<mac::Date> days{first};
    for (int i = 1; i < 7; ++i) days.push_back(dateAdd(first, i));
    return days;
}

bool sameYear(const mac::Date& date, const mac::Date& other) { return sameFields(date, other, 1); }
bool sameMonth(const mac::Date& date, const mac::Date& other) { return sameFields(date, other, 2); }
bool sameWeek(const mac::Date& date, const mac::Date& other) { return sameFields(date, other, 3, true); }
bool sameDay(const mac::Date& date, const mac::Date& other) { return sameFields(date, other, 3); }
bool sameHour(const mac::Date& date, const mac::Date& other) { return sameFields(date, other, 4); }
bool sameMinute(const mac::Date& date, const mac::Date& other) { return sameFields(date, other, 5); }

std::string stringValue(const mac::Date& date, const std::string& format) {
    return formatter(format, mac::TimeZone::current())->string(date);
}

std::string string(double timestamp, const std::string& format) { return stringValue(mac::Date::fromUnix(timestamp), format); }

std::optional<mac::Date> date(const std::string& text, const std::string& format, bool chinaTimeZone) {
    auto zone = chinaTimeZone ? mac::TimeZone::make(kChinaTimeZone) : mac::TimeZone::current();
    return formatter(format, zone.value_or(mac::TimeZone::current()))->date(text);
}

}  // namespace kz
