#include "Sim/RegionSettings.h"

#include "Sim/Machine.h"

namespace mac::sim {

RegionSettings& RegionSettings::shared() {
    static RegionSettings* settings = new RegionSettings();
    return *settings;
}

RegionSettings::RegionSettings() {
    reset();
    Machine::shared().addResetHandler([this] { reset(); });
}

void RegionSettings::reset() {
    std::lock_guard lock(mutex_);
    timeZone_ = "UTC";
    firstWeekday_.reset();
    minimumDays_.reset();
}

std::string RegionSettings::timeZoneIdentifier() const {
    std::lock_guard lock(mutex_);
    return timeZone_;
}

void RegionSettings::setTimeZoneIdentifier(std::string identifier) {
    std::lock_guard lock(mutex_);
    timeZone_ = std::move(identifier);
}

std::optional<int> RegionSettings::firstWeekday() const {
    std::lock_guard lock(mutex_);
    return firstWeekday_;
}

void RegionSettings::setFirstWeekday(std::optional<int> weekday) {
    std::lock_guard lock(mutex_);
    firstWeekday_ = weekday;
}

std::optional<int> RegionSettings::minimumDaysInFirstWeek() const {
    std::lock_guard lock(mutex_);
    return minimumDays_;
}

void RegionSettings::setMinimumDaysInFirstWeek(std::optional<int> days) {
    std::lock_guard lock(mutex_);
    minimumDays_ = days;
}

}  // namespace mac::sim
