#include "Foundation/Calendar.h"

#include <unicode/gregocal.h>
#include <unicode/locid.h>

#include <array>

#include "Foundation/NSLocale.h"
#include "Sim/RegionSettings.h"

namespace mac {

namespace {

UCalendarDateFields fieldOf(CalendarComponent component) {
    switch (component) {
        case CalendarComponent::year: return UCAL_YEAR;
        case CalendarComponent::month: return UCAL_MONTH;
        case CalendarComponent::day: return UCAL_DATE;
        case CalendarComponent::hour: return UCAL_HOUR_OF_DAY;
        case CalendarComponent::minute: return UCAL_MINUTE;
        case CalendarComponent::second: return UCAL_SECOND;
        case CalendarComponent::weekday: return UCAL_DAY_OF_WEEK;
        case CalendarComponent::weekOfMonth: return UCAL_WEEK_OF_MONTH;
        case CalendarComponent::weekOfYear: return UCAL_WEEK_OF_YEAR;
    }
    return UCAL_YEAR;
}

// ICU counts months from 0, Foundation from 1.
std::int64_t offsetOf(CalendarComponent component) { return component == CalendarComponent::month ? 1 : 0; }

constexpr std::array<CalendarComponent, 9> kAllComponents{
    CalendarComponent::year,    CalendarComponent::month,       CalendarComponent::day,
    CalendarComponent::hour,    CalendarComponent::minute,      CalendarComponent::second,
    CalendarComponent::weekday, CalendarComponent::weekOfMonth, CalendarComponent::weekOfYear};

bool fitsInt32(std::int64_t value) { return value >= INT32_MIN && value <= INT32_MAX; }

bool setTime(icu::Calendar& calendar, const Date& date) {
    auto udate = ICUDateFromDate(date);
    if (!udate) return false;
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(*udate, status);
    return U_SUCCESS(status);
}

std::optional<Date> timeOf(icu::Calendar& calendar) {
    UErrorCode status = U_ZERO_ERROR;
    UDate udate = calendar.getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    Date date = DateFromICUDate(udate);
    if (!ICUDateFromDate(date)) return std::nullopt;
    return date;
}

std::optional<std::int64_t> readField(icu::Calendar& calendar, CalendarComponent component) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t value = calendar.get(fieldOf(component), status);
    if (U_FAILURE(status)) return std::nullopt;
    return value + offsetOf(component);
}

}  // namespace

std::optional<std::int64_t> DateComponents::value(CalendarComponent component) const {
    switch (component) {
        case CalendarComponent::year: return year;
        case CalendarComponent::month: return month;
        case CalendarComponent::day: return day;
        case CalendarComponent::hour: return hour;
        case CalendarComponent::minute: return minute;
        case CalendarComponent::second: return second;
        case CalendarComponent::weekday: return weekday;
        case CalendarComponent::weekOfMonth: return weekOfMonth;
        case CalendarComponent::weekOfYear: return weekOfYear;
    }
    return std::nullopt;
}

void DateComponents::setValue(std::optional<std::int64_t> v, CalendarComponent component) {
    switch (component) {
        case CalendarComponent::year: year = v; break;
        case CalendarComponent::month: month = v; break;
        case CalendarComponent::day: day = v; break;
        case CalendarComponent::hour: hour = v; break;
        case CalendarComponent::minute: minute = v; break;
        case CalendarComponent::second: second = v; break;
        case CalendarComponent::weekday: weekday = v; break;
        case CalendarComponent::weekOfMonth: weekOfMonth = v; break;
        case CalendarComponent::weekOfYear: weekOfYear = v; break;
    }
}

Calendar Calendar::current() {
    auto& region = sim::RegionSettings::shared();
    Calendar calendar = make(Identifier::gregorian);
    if (auto weekday = region.firstWeekday()) calendar.setFirstWeekday(*weekday);
    if (auto days = region.minimumDaysInFirstWeek()) calendar.setMinimumDaysInFirstWeek(*days);
    return calendar;
}

Calendar Calendar::make(Identifier) {
    // The week rules of the user's region format ("en_US": Sunday first, one day; "de_DE": Monday, four).
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale(NSLocale::currentLocale()->localeIdentifier().c_str());
    icu::GregorianCalendar localeCalendar(locale, status);
    if (U_FAILURE(status)) return Calendar(TimeZone::current(), UCAL_SUNDAY, 1);
    return Calendar(TimeZone::current(), localeCalendar.getFirstDayOfWeek(status), localeCalendar.getMinimalDaysInFirstWeek());
}

void Calendar::setFirstWeekday(int weekday) {
    if (weekday >= UCAL_SUNDAY && weekday <= UCAL_SATURDAY) firstWeekday_ = weekday;
}

void Calendar::setMinimumDaysInFirstWeek(int days) {
    if (days >= 1 && days <= 7) minimumDays_ = days;
}

std::unique_ptr<icu::Calendar> Calendar::icuCalendar() const {
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(timeZone_.icuZone().release(), icu::Locale::getRoot(), status);
    if (U_FAILURE(status)) return nullptr;
    calendar->setFirstDayOfWeek(static_cast<UCalendarDaysOfWeek>(firstWeekday_));
    calendar->setMinimalDaysInFirstWeek(static_cast<uint8_t>(minimumDays_));
    // As Foundation resolves wall times a change of daylight saving repeats or skips.
    calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    return calendar;
}

std::int64_t Calendar::component(CalendarComponent component, const Date& date) const {
    auto calendar = icuCalendar();
    if (!calendar || !setTime(*calendar, date)) return NSDateComponentUndefined;
    return readField(*calendar, component).value_or(NSDateComponentUndefined);
}

DateComponents Calendar::dateComponents(const std::set<CalendarComponent>& components, const Date& date) const {
    DateComponents result;
    auto calendar = icuCalendar();
    if (!calendar || !setTime(*calendar, date)) return result;
    for (CalendarComponent component : components) result.setValue(readField(*calendar, component), component);
    return result;
}

DateComponents Calendar::dateComponents(const std::set<CalendarComponent>& components, const Date& from, const Date& to) const {
    DateComponents result;
    auto calendar = icuCalendar();
    auto target = ICUDateFromDate(to);
    if (!calendar || !target || !setTime(*calendar, from)) return result;
    // The set is ordered from the largest unit; ICU moves the calendar on by each difference it finds.
    for (CalendarComponent component : components) {
        if (component == CalendarComponent::weekday || component == CalendarComponent::weekOfMonth ||
            component == CalendarComponent::weekOfYear)
            continue;
        UErrorCode status = U_ZERO_ERROR;
        int32_t difference = calendar->fieldDifference(*target, fieldOf(component), status);
        if (U_FAILURE(status)) return DateComponents{};
        result.setValue(difference, component);
    }
    return result;
}

std::optional<Date> Calendar::date(const DateComponents& components) const {
    auto calendar = icuCalendar();
    if (!calendar) return std::nullopt;
    calendar->clear();
    for (CalendarComponent component : kAllComponents) {
        auto value = components.value(component);
        if (!value) continue;
        if (!fitsInt32(*value - offsetOf(component))) return std::nullopt;
        calendar->set(fieldOf(component), static_cast<int32_t>(*value - offsetOf(component)));
    }
    return timeOf(*calendar);
}

std::optional<Date> Calendar::dateByAdding(CalendarComponent component, std::int64_t value, const Date& date) const {
    auto calendar = icuCalendar();
    if (!calendar || !fitsInt32(value) || !setTime(*calendar, date)) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    calendar->add(fieldOf(component), static_cast<int32_t>(value), status);
    if (U_FAILURE(status)) return std::nullopt;
    return timeOf(*calendar);
}

std::optional<DateInterval> Calendar::dateInterval(CalendarComponent component, const Date& date) const {
    auto calendar = icuCalendar();
    if (!calendar || !setTime(*calendar, date)) return std::nullopt;
    // Every field below the unit goes to its first value.
    switch (component) {
        case CalendarComponent::year: calendar->set(UCAL_MONTH, UCAL_JANUARY); [[fallthrough]];
        case CalendarComponent::month: calendar->set(UCAL_DATE, 1); [[fallthrough]];
        case CalendarComponent::day: calendar->set(UCAL_HOUR_OF_DAY, 0); [[fallthrough]];
        case CalendarComponent::hour: calendar->set(UCAL_MINUTE, 0); [[fallthrough]];
        case CalendarComponent::minute: calendar->set(UCAL_SECOND, 0); [[fallthrough]];
        case CalendarComponent::second: calendar->set(UCAL_MILLISECOND, 0); break;
        default: return std::nullopt;
    }
    auto start = timeOf(*calendar);
    if (!start) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    calendar->add(fieldOf(component), 1, status);
    auto end = U_SUCCESS(status) ? timeOf(*calendar) : std::nullopt;
    if (!end) return std::nullopt;
    return DateInterval{*start, end->timeIntervalSinceReferenceDate - start->timeIntervalSinceReferenceDate};
}

std::optional<CalendarRange> Calendar::range(CalendarComponent smaller, CalendarComponent larger, const Date& date) const {
    UCalendarDateFields field;
    if (smaller == CalendarComponent::day && larger == CalendarComponent::month)
        field = UCAL_DATE;
    else if (smaller == CalendarComponent::day && larger == CalendarComponent::year)
        field = UCAL_DAY_OF_YEAR;
    else if (smaller == CalendarComponent::month && larger == CalendarComponent::year)
        field = UCAL_MONTH;
    else
        return std::nullopt;
    auto calendar = icuCalendar();
    if (!calendar || !setTime(*calendar, date)) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    int32_t first = calendar->getActualMinimum(field, status);
    int32_t last = calendar->getActualMaximum(field, status);
    if (U_FAILURE(status)) return std::nullopt;
    std::int64_t offset = field == UCAL_MONTH ? 1 : 0;
    return CalendarRange{first + offset, last + offset + 1};
}

}  // namespace mac
