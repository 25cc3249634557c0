#pragma once

#include <mutex>
#include <optional>
#include <string>

namespace mac::sim {

// The machine's date settings: its time zone, and the calendar's first weekday and minimum days of
// the first week when the user chose them instead of those of the region format (the locale is the
// user's "AppleLocale" preference). A fixed default zone (UTC), so that nothing depends on the host;
// a machine reset restores it.
class RegionSettings {
public:
    static RegionSettings& shared();

    // An identifier of the time-zone database ("Europe/Berlin", "UTC").
    std::string timeZoneIdentifier() const;
    void setTimeZoneIdentifier(std::string identifier);
    // 1 Sunday ... 7 Saturday; absent: the locale's.
    std::optional<int> firstWeekday() const;
    void setFirstWeekday(std::optional<int> weekday);
    // 1 ... 7; absent: the locale's.
    std::optional<int> minimumDaysInFirstWeek() const;
    void setMinimumDaysInFirstWeek(std::optional<int> days);

private:
    RegionSettings();
    void reset();

    mutable std::mutex mutex_;
    std::string timeZone_;
    std::optional<int> firstWeekday_;
    std::optional<int> minimumDays_;
};

}  // namespace mac::sim
