#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unicode/uversion.h>

#include "ObjC/Date.h"

U_NAMESPACE_BEGIN
class TimeZone;
U_NAMESPACE_END

namespace mac {

// A time zone of the time-zone database, over ICU. A value: copies share one immutable ICU zone.
class TimeZone {
public:
    // Failable: an identifier the database does not know ("Mars/Base") gives nothing. Offsets from
    // GMT in the form "GMT+08:00" are accepted, as Foundation accepts them.
    static std::optional<TimeZone> make(const std::string& identifier);
    // The machine's zone (its region settings); UTC when they name no zone the database knows.
    static TimeZone current();
    static TimeZone gmt();

    const std::string& identifier() const { return identifier_; }
    // Seconds east of GMT at that moment, daylight saving included.
    int secondsFromGMT(const Date& date) const;
    bool isDaylightSavingTime(const Date& date) const;

    bool operator==(const TimeZone& other) const { return identifier_ == other.identifier_; }

    // For the other ICU adapters of the platform: a fresh copy they may change.
    std::unique_ptr<icu::TimeZone> icuZone() const;

private:
    TimeZone(std::string identifier, std::shared_ptr<const icu::TimeZone> zone) : identifier_(std::move(identifier)), zone_(std::move(zone)) {}
    std::string identifier_;
    std::shared_ptr<const icu::TimeZone> zone_;
};

// ICU counts milliseconds since 1970; Foundation seconds since 2001. Absent for a moment ICU cannot
// represent (not a number, or beyond its few million years), which its calendars would misread.
std::optional<double> ICUDateFromDate(const Date& date);
Date DateFromICUDate(double udate);

}  // namespace mac
