#include "Foundation/Calendar.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Foundation/NSUserDefaults.h"
#include "Sim/RegionSettings.h"
#include "Testing/MachineTest.h"

using namespace mac;

namespace {

class CalendarTest : public test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        sim::RegionSettings::shared().setTimeZoneIdentifier("Europe/Berlin");
    }
    // A wall time in Berlin.
    Date berlin(int year, int month, int day, int hour = 0, int minute = 0) {
        DateComponents c;
        c.year = year, c.month = month, c.day = day, c.hour = hour, c.minute = minute;
        return *Calendar::current().date(c);
    }
    std::string wall(const Date& date) {
        auto c = Calendar::current().dateComponents(
            {CalendarComponent::year, CalendarComponent::month, CalendarComponent::day, CalendarComponent::hour, CalendarComponent::minute},
            date);
        char text[32];
        std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld", static_cast<long long>(*c.year),
                      static_cast<long long>(*c.month), static_cast<long long>(*c.day), static_cast<long long>(*c.hour),
                      static_cast<long long>(*c.minute));
        return text;
    }
};

}  // namespace

TEST_F(CalendarTest, WallTimesAreTheZonesOwn) {
    EXPECT_DOUBLE_EQ(berlin(2024, 1, 1).timeIntervalSince1970(), 1704063600);    // UTC+1 in winter
    EXPECT_DOUBLE_EQ(berlin(2024, 7, 1).timeIntervalSince1970(), 1719784800);    // UTC+2 in summer
    EXPECT_EQ(Calendar::current().component(CalendarComponent::weekday, berlin(2024, 1, 1)), 2);  // a Monday
}

TEST_F(CalendarTest, AddingDaysAcrossDaylightSavingKeepsTheTimeOfDay) {
    struct Case {
        Date from;
        std::int64_t days;
        std::string expected;
        double hoursBetween;
    };
    std::vector<Case> cases{
        {berlin(2024, 3, 30, 12), 1, "2024-03-31 12:00", 23},   // clocks go forward on 31 March
        {berlin(2024, 3, 31, 0, 30), -1, "2024-03-30 00:30", -24},
        {berlin(2024, 10, 26, 23, 30), 1, "2024-10-27 23:30", 25},  // and back on 27 October
        {berlin(2024, 10, 27, 12), -1, "2024-10-26 12:00", -25},
        {berlin(2024, 3, 1), 31, "2024-04-01 00:00", 31 * 24 - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        auto moved = Calendar::current().dateByAdding(CalendarComponent::day, c.days, c.from);
        ASSERT_TRUE(moved);
        EXPECT_EQ(wall(*moved), c.expected);
        EXPECT_DOUBLE_EQ(moved->timeIntervalSinceReferenceDate - c.from.timeIntervalSinceReferenceDate, c.hoursBetween * 3600);
    }
}

TEST_F(CalendarTest, AddingMonthsClampsTheDayTheMonthLacks) {
    struct Case {
        Date from;
        std::int64_t months;
        std::string expected;
    };
    std::vector<Case> cases{
        {berlin(2024, 3, 31, 9), -1, "2024-02-29 09:00"},
        {berlin(2023, 3, 31, 9), -1, "2023-02-28 09:00"},
        {berlin(2024, 1, 31), 1, "2024-02-29 00:00"},
        {berlin(2024, 12, 15), 1, "2025-01-15 00:00"},
        {berlin(2024, 5, 31), 1, "2024-06-30 00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(wall(*Calendar::current().dateByAdding(CalendarComponent::month, c.months, c.from)), c.expected);
    }
}

TEST_F(CalendarTest, MonthIntervalsAndDayCounts) {
    auto march = Calendar::current().dateInterval(CalendarComponent::month, berlin(2024, 3, 17, 15));
    ASSERT_TRUE(march);
    EXPECT_EQ(wall(march->start), "2024-03-01 00:00");
    EXPECT_EQ(wall(march->end()), "2024-04-01 00:00");
    EXPECT_DOUBLE_EQ(march->duration, (31 * 24 - 1) * 3600.0);  // one hour lost to daylight saving

    struct Case {
        Date date;
        std::int64_t days;
    };
    for (const auto& c : std::vector<Case>{{berlin(2024, 2, 10), 29}, {berlin(2023, 2, 10), 28}, {berlin(1900, 2, 1), 28},
                                           {berlin(2000, 2, 1), 29}, {berlin(2024, 4, 30), 30}, {berlin(2024, 12, 31), 31}}) {
        SCOPED_TRACE(wall(c.date));
        EXPECT_EQ(Calendar::current().range(CalendarComponent::day, CalendarComponent::month, c.date)->count(), c.days);
    }
    EXPECT_EQ(Calendar::current().range(CalendarComponent::day, CalendarComponent::year, berlin(2024, 6, 1))->count(), 366);
    EXPECT_FALSE(Calendar::current().range(CalendarComponent::hour, CalendarComponent::month, berlin(2024, 6, 1)));
}

TEST_F(CalendarTest, DifferencesCountCalendarDays) {
    DateComponents y2024, y2025;
    y2024.year = 2024;
    y2025.year = 2025;
    auto start = Calendar::current().date(y2024), end = Calendar::current().date(y2025);
    ASSERT_TRUE(start && end);
    EXPECT_EQ(wall(*start), "2024-01-01 00:00");
    EXPECT_EQ(*Calendar::current().dateComponents({CalendarComponent::day}, *start, *end).day, 366);
    auto both = Calendar::current().dateComponents({CalendarComponent::month, CalendarComponent::day}, berlin(2024, 1, 31), berlin(2024, 3, 2));
    EXPECT_EQ(*both.month, 1);
    EXPECT_EQ(*both.day, 2);
}

TEST_F(CalendarTest, WeeksFollowTheFirstWeekdayAndMinimumDays) {
    auto& region = sim::RegionSettings::shared();
    // Sunday 7 January 2024.
    Date sunday = berlin(2024, 1, 7, 12);
    EXPECT_EQ(Calendar::current().firstWeekday(), 1);  // en_US
    EXPECT_EQ(Calendar::current().component(CalendarComponent::weekOfYear, sunday), 2);
    NSUserDefaults::standardUserDefaults()->setObject("de_DE", "AppleLocale");
    EXPECT_EQ(Calendar::current().firstWeekday(), 2);
    EXPECT_EQ(Calendar::current().minimumDaysInFirstWeek(), 4);
    EXPECT_EQ(Calendar::current().component(CalendarComponent::weekOfYear, sunday), 1);
    region.setFirstWeekday(1);
    region.setMinimumDaysInFirstWeek(1);
    EXPECT_EQ(Calendar::current().component(CalendarComponent::weekOfYear, sunday), 2);
    EXPECT_EQ(Calendar::current().component(CalendarComponent::weekOfMonth, sunday), 2);
}

TEST_F(CalendarTest, MomentsOutsideItsRangeHaveNoFields) {
    auto calendar = Calendar::current();
    Date nan{std::nan("")};
    EXPECT_EQ(calendar.component(CalendarComponent::year, nan), NSDateComponentUndefined);
    EXPECT_EQ(calendar.component(CalendarComponent::year, Date{1e300}), NSDateComponentUndefined);
    EXPECT_FALSE(calendar.dateByAdding(CalendarComponent::day, 1, nan));
    EXPECT_FALSE(calendar.dateByAdding(CalendarComponent::day, std::int64_t{1} << 40, Date{}));
    EXPECT_FALSE(calendar.dateInterval(CalendarComponent::month, Date{-1e300}));
    EXPECT_FALSE(calendar.dateComponents({CalendarComponent::year}, nan).year);
}

TEST(TimeZone, KnowsTheDatabaseAndRefusesTheRest) {
    EXPECT_EQ(TimeZone::make("Asia/Shanghai")->secondsFromGMT(Date{}), 8 * 3600);
    EXPECT_TRUE(TimeZone::make("Europe/Berlin")->isDaylightSavingTime(Date::fromUnix(1719784800)));
    EXPECT_FALSE(TimeZone::make("Europe/Berlin")->isDaylightSavingTime(Date::fromUnix(1704063600)));
    EXPECT_EQ(TimeZone::make("GMT+05:30")->secondsFromGMT(Date{}), 19800);
    EXPECT_FALSE(TimeZone::make("Mars/Base"));
    EXPECT_FALSE(TimeZone::make(""));
}
