#include "Foundation/TimeZone.h"

#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <utility>

#include "Sim/RegionSettings.h"

namespace mac {

std::optional<TimeZone> TimeZone::make(const std::string& identifier) {
    icu::UnicodeString id = icu::UnicodeString::fromUTF8(identifier);
    std::shared_ptr<const icu::TimeZone> zone(icu::TimeZone::createTimeZone(id));
    // ICU answers an unknown identifier with its "Etc/Unknown" zone rather than a failure.
    icu::UnicodeString found;
    if (!zone || zone->getID(found) == icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID)) return std::nullopt;
    std::string name;
    found.toUTF8String(name);
    return TimeZone(std::move(name), std::move(zone));
}

TimeZone TimeZone::current() {
    if (auto zone = make(sim::RegionSettings::shared().timeZoneIdentifier())) return *zone;
    return gmt();
}

TimeZone TimeZone::gmt() {
    static const TimeZone zone = *make("GMT");
    return zone;
}

namespace {
// The standard offset and the daylight-saving part at a moment, in milliseconds; zero when ICU
// cannot tell (a moment outside its range).
std::pair<int32_t, int32_t> offsetsAt(const icu::TimeZone& zone, const Date& date) {
    auto udate = ICUDateFromDate(date);
    if (!udate) return {0, 0};
    UErrorCode status = U_ZERO_ERROR;
    int32_t raw = 0, dst = 0;
    zone.getOffset(*udate, false, raw, dst, status);
    if (U_FAILURE(status)) return {0, 0};
    return {raw, dst};
}
}  // namespace

int TimeZone::secondsFromGMT(const Date& date) const {
    auto [raw, dst] = offsetsAt(*zone_, date);
    return (raw + dst) / 1000;
}

bool TimeZone::isDaylightSavingTime(const Date& date) const { return offsetsAt(*zone_, date).second != 0; }

std::unique_ptr<icu::TimeZone> TimeZone::icuZone() const { return std::unique_ptr<icu::TimeZone>(zone_->clone()); }

std::optional<double> ICUDateFromDate(const Date& date) {
    // ICU's own limit on the milliseconds its calendars take.
    constexpr double kLimit = 183882168921600000.0;
    double udate = date.timeIntervalSince1970() * 1000.0;
    if (!(udate >= -kLimit && udate <= kLimit)) return std::nullopt;
    return udate;
}

Date DateFromICUDate(double udate) { return Date::fromUnix(udate / 1000.0); }

}  // namespace mac
