#include "KZKit/Date+KZ.h"

#include "Foundation/Calendar.h"
#include "Foundation/NSUserDefaults.h"
#include "Sim/RegionSettings.h"
#include "Testing/MachineTest.h"

using namespace mac;
using kz::Weekday;

namespace {

// The kit's dates in Berlin, where clocks go forward on 31 March 2024 and back on 27 October 2024.
class KitDateTest : public mac::test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        region().setTimeZoneIdentifier("Europe/Berlin");
    }
    static sim::RegionSettings& region() { return sim::RegionSettings::shared(); }
    static Date local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
        DateComponents c;
        c.year = year, c.month = month, c.day = day, c.hour = hour, c.minute = minute, c.second = second;
        return *Calendar::current().date(c);
    }
    static std::string text(const Date& date) { return kz::stringValue(date, "yyyy-MM-dd HH:mm"); }
    static std::vector<std::string> texts(const std::vector<Date>& dates) {
        std::vector<std::string> out;
        for (const auto& d : dates) out.push_back(kz::stringValue(d, "EEE d"));
        return out;
    }
};

}  // namespace

TEST_F(KitDateTest, FieldsAndDayNamesAreTheCalendars) {
    Date d = local(2024, 7, 9, 23, 45, 30);
    EXPECT_EQ(kz::year(d), 2024);
    EXPECT_EQ(kz::month(d), 7);
    EXPECT_EQ(kz::day(d), 9);
    EXPECT_EQ(kz::hour(d), 23);
    EXPECT_EQ(kz::minute(d), 45);
    EXPECT_EQ(kz::second(d), 30);
    EXPECT_EQ(kz::weekday(d), Weekday::tuesday);
    EXPECT_EQ(kz::weekIndexOfMonth(d), 2);
    region().setTimeZoneIdentifier("Asia/Shanghai");
    EXPECT_EQ(kz::day(d), 10) << "the same moment is already Wednesday in Shanghai";
    EXPECT_EQ(kz::weekday(d), Weekday::wednesday);
    // The day name comes from the fixed locale, whatever the user's language and region.
    NSUserDefaults::standardUserDefaults()->setObject("zh_CN", "AppleLocale");
    NSUserDefaults::standardUserDefaults()->setObject(Array{"zh-Hans"}, "AppleLanguages");
    EXPECT_EQ(kz::weekday(d), Weekday::wednesday);
}

TEST_F(KitDateTest, WeekdayNames) {
    EXPECT_EQ(kz::rawValue(Weekday::monday), "Monday");
    EXPECT_EQ(kz::rawValue(Weekday::sunday), "Sunday");
    EXPECT_EQ(kz::makeWeekday("Saturday"), Weekday::saturday);
    EXPECT_EQ(kz::makeWeekday("monday"), std::nullopt);
    EXPECT_EQ(kz::makeWeekday("Mon"), std::nullopt);
    EXPECT_EQ(kz::makeWeekday(""), std::nullopt);
}

TEST_F(KitDateTest, DaysAreCalendarDaysAcrossDaylightSaving) {
    struct Case {
        Date from;
        std::int64_t days;
        std::string expected;
    };
    std::vector<Case> cases{
        {local(2024, 3, 30, 12), 1, "2024-03-31 12:00"},  // a day of 23 hours
        {local(2024, 3, 31, 12), -1, "2024-03-30 12:00"},
        {local(2024, 10, 26, 23, 30), 1, "2024-10-27 23:30"},  // a day of 25 hours
        {local(2024, 10, 28, 0, 30), -1, "2024-10-27 00:30"},
        {local(2024, 3, 1), 365, "2025-03-01 00:00"},
        {local(2024, 12, 31, 8), 1, "2025-01-01 08:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(text(kz::dateAdd(c.from, c.days)), c.expected);
    }
    EXPECT_EQ(text(kz::yesterday(local(2024, 10, 28, 0, 30))), "2024-10-27 00:30");
}

TEST_F(KitDateTest, MonthsClampAndBoundariesLandOnMidnight) {
    EXPECT_EQ(text(kz::dayOfPreviousMonth(local(2024, 3, 31, 9))), "2024-02-29 09:00");
    EXPECT_EQ(text(kz::dayOfPreviousMonth(local(2023, 3, 31, 9))), "2023-02-28 09:00");
    EXPECT_EQ(text(kz::dayOfNextMonth(local(2024, 1, 31, 9))), "2024-02-29 09:00");
    EXPECT_EQ(text(kz::dayOfNextMonth(local(2024, 12, 31))), "2025-01-31 00:00");
    struct Case {
        Date date;
        std::string first, last;
        std::int64_t days;
    };
    std::vector<Case> cases{
        {local(2024, 2, 1), "2024-02-01 00:00", "2024-02-29 00:00", 29},
        {local(2024, 2, 29, 23, 59), "2024-02-01 00:00", "2024-02-29 00:00", 29},
        {local(2023, 2, 14, 12), "2023-02-01 00:00", "2023-02-28 00:00", 28},
        {local(2024, 3, 17, 15), "2024-03-01 00:00", "2024-03-31 00:00", 31},  // ends on the day clocks go forward
        {local(2024, 10, 27, 12), "2024-10-01 00:00", "2024-10-31 00:00", 31},
        {local(2024, 4, 30, 23), "2024-04-01 00:00", "2024-04-30 00:00", 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(text(kz::firstDayOfMonth(c.date)), c.first);
        EXPECT_EQ(text(kz::lastDayOfMonth(c.date)), c.last);
        EXPECT_EQ(kz::dayCountOfMonth(c.date), c.days);
    }
    // The tests' clock stands at 2026-12-15 09:00 UTC.
    EXPECT_EQ(text(kz::firstDayOfCurrentMonth()), "2026-12-01 00:00");
    EXPECT_EQ(text(kz::lastDayOfCurrentMonth()), "2026-12-31 00:00");
}

TEST_F(KitDateTest, DaysInYears) {
    for (auto [year, days] : std::vector<std::pair<int, int>>{{2024, 366}, {2023, 365}, {2000, 366}, {1900, 365}, {2100, 365}}) {
        SCOPED_TRACE(year);
        EXPECT_EQ(kz::daysInYear(std::int64_t{year}), days);
        EXPECT_EQ(kz::daysInYear(local(year, 6, 1)), days);
    }
    EXPECT_EQ(kz::daysInYear(std::numeric_limits<std::int64_t>::max()), 0);
}

TEST_F(KitDateTest, WeeksCountFromMondayUnderASundayFirstCalendar) {
    EXPECT_EQ(kz::week(local(2023, 1, 1)), 1);  // a Sunday
    EXPECT_EQ(kz::week(local(2022, 1, 1)), 1);  // a Saturday
    EXPECT_EQ(kz::week(local(2021, 1, 1, 18)), 1);
    EXPECT_EQ(kz::week(local(2022, 1, 2)), Calendar::current().component(CalendarComponent::weekOfYear, local(2022, 1, 1)));
    // Sunday 14 January 2024 carries the number of Saturday 13 January; Monday 15 starts the next.
    EXPECT_EQ(kz::week(local(2024, 1, 14)), kz::week(local(2024, 1, 8)));
    EXPECT_EQ(kz::week(local(2024, 1, 15)), kz::week(local(2024, 1, 14)) + 1);
}

TEST_F(KitDateTest, WeeksAreTheCalendarsOwnUnderAnyOtherFirstWeekday) {
    // 1 January 2021 is a Friday; the weeks of 1 to 11 January.
    struct Case {
        int firstWeekday, minimumDays;
        std::vector<std::int64_t> weeks;
        std::vector<std::pair<int, int>> sameWeek, otherWeek;  // days of January
    };
    const std::vector<Case> cases{
        {1, 1, {1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 3}, {{4, 10}, {1, 3}}, {{3, 4}, {10, 11}}},
        {2, 4, {53, 53, 53, 1, 1, 1, 1, 1, 1, 1, 2}, {{4, 10}, {1, 3}}, {{3, 4}, {10, 11}}},
        {7, 1, {1, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3}, {{2, 8}, {9, 11}}, {{1, 2}, {8, 9}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("first weekday " + std::to_string(c.firstWeekday));
        region().setFirstWeekday(c.firstWeekday);
        region().setMinimumDaysInFirstWeek(c.minimumDays);
        std::vector<std::int64_t> weeks;
        for (int day = 1; day <= 11; ++day) weeks.push_back(kz::week(local(2021, 1, day, 12)));
        EXPECT_EQ(weeks, c.weeks);
        for (auto [a, b] : c.sameWeek) EXPECT_TRUE(kz::sameWeek(local(2021, 1, a, 12), local(2021, 1, b, 12))) << a << " and " << b;
        for (auto [a, b] : c.otherWeek) EXPECT_FALSE(kz::sameWeek(local(2021, 1, a, 12), local(2021, 1, b, 12))) << a << " and " << b;
    }
}

TEST_F(KitDateTest, WholeWeeksUnderSundayFirstAndMondayFirstCalendars) {
    struct Case {
        std::optional<int> firstWeekday;
        Date date;
        std::vector<std::string> days;
    };
    std::vector<Case> cases{
        {std::nullopt, local(2024, 1, 10, 8), {"Mon 8", "Tue 9", "Wed 10", "Thu 11", "Fri 12", "Sat 13", "Sun 14"}},
        {std::nullopt, local(2024, 1, 14, 8), {"Mon 15", "Tue 16", "Wed 17", "Thu 18", "Fri 19", "Sat 20", "Sun 21"}},
        {2, local(2024, 1, 10, 8), {"Sun 7", "Mon 8", "Tue 9", "Wed 10", "Thu 11", "Fri 12", "Sat 13"}},
        {2, local(2024, 1, 14, 8), {"Sun 14", "Mon 15", "Tue 16", "Wed 17", "Thu 18", "Fri 19", "Sat 20"}},
        {std::nullopt, local(2024, 3, 27, 12), {"Mon 25", "Tue 26", "Wed 27", "Thu 28", "Fri 29", "Sat 30", "Sun 31"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.days.front());
        region().setFirstWeekday(c.firstWeekday);
        auto week = kz::daysForWholeWeek(c.date);
        EXPECT_EQ(texts(week), c.days);
        for (const auto& day : week) EXPECT_EQ(kz::stringValue(day, "HH:mm"), kz::stringValue(c.date, "HH:mm"));
    }
}

TEST_F(KitDateTest, SamePeriods) {
    Date d = local(2025, 4, 1, 10, 30);
    EXPECT_FALSE(kz::sameWeek(local(2025, 3, 31), d)) << "one week, two months";
    EXPECT_EQ(kz::week(local(2025, 3, 31)), kz::week(d));
    EXPECT_TRUE(kz::sameWeek(d, local(2025, 4, 6)));
    EXPECT_FALSE(kz::sameWeek(d, local(2025, 4, 7)));
    EXPECT_TRUE(kz::sameYear(d, local(2025, 12, 31, 23)));
    EXPECT_FALSE(kz::sameYear(d, local(2026, 1, 1)));
    EXPECT_TRUE(kz::sameMonth(d, local(2025, 4, 30)));
    EXPECT_FALSE(kz::sameMonth(d, local(2024, 4, 1)));
    EXPECT_TRUE(kz::sameDay(d, local(2025, 4, 1, 23, 59)));
    EXPECT_FALSE(kz::sameDay(d, local(2025, 4, 2)));
    EXPECT_TRUE(kz::sameHour(d, local(2025, 4, 1, 10, 59)));
    EXPECT_FALSE(kz::sameHour(d, local(2025, 4, 2, 10, 30)));
    EXPECT_TRUE(kz::sameMinute(d, local(2025, 4, 1, 10, 30, 59)));
    EXPECT_FALSE(kz::sameMinute(d, local(2025, 5, 1, 10, 30)));
}

TEST_F(KitDateTest, FormattingAndStrictParsing) {
    EXPECT_EQ(kz::string(0, "yyyy-MM-dd HH:mm:ss"), "1970-01-01 01:00:00");
    EXPECT_EQ(kz::stringValue(local(2024, 7, 1, 8), "EEEE yyyy/MM/dd"), "Monday 2024/07/01");
    struct Case {
        std::string text;
        bool china;
        std::optional<double> unix;
    };
    std::vector<Case> cases{
        {"2024-01-01 08:00:00", true, 1704067200},   // midnight UTC
        {"2024-01-01 08:00:00", false, 1704092400},  // 07:00 UTC from Berlin
        {"2024-07-01 08:00:00", false, 1719813600},  // 06:00 UTC in summer
        {"2024-01-01 08:00:00 +0800", true, std::nullopt},
        {"2024-01-01T08:00:00", true, std::nullopt},
        {"2024-02-30 08:00:00", true, std::nullopt},
        {"2024-01-01", true, std::nullopt},
        {"", false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = kz::date(c.text, "yyyy-MM-dd HH:mm:ss", c.china);
        ASSERT_EQ(parsed.has_value(), c.unix.has_value());
        if (parsed) {
            EXPECT_DOUBLE_EQ(parsed->timeIntervalSince1970(), *c.unix);
        }
    }
}

TEST_F(KitDateTest, TheEndsOfTheRangeAnswerWithoutFailing) {
    Date far{1e300};
    EXPECT_EQ(kz::year(far), NSDateComponentUndefined);
    EXPECT_EQ(kz::weekday(far), std::nullopt);
    EXPECT_EQ(kz::dateAdd(far, 1), far);
    EXPECT_EQ(kz::firstDayOfMonth(far), far);
    EXPECT_EQ(kz::lastDayOfMonth(far), far);
    EXPECT_EQ(kz::dayCountOfMonth(far), 0);
    EXPECT_EQ(kz::daysInYear(far), 0);
    EXPECT_EQ(kz::daysForWholeWeek(far).size(), 7u);
    EXPECT_EQ(kz::stringValue(far, "yyyy"), "");
    EXPECT_EQ(kz::dateAdd(local(2024, 1, 1), std::int64_t{1} << 40), local(2024, 1, 1));
}
