#include "Foundation/DateFormatter.h"

#include <gtest/gtest.h>

#include "Foundation/NSUserDefaults.h"
#include "Sim/RegionSettings.h"
#include "Testing/MachineTest.h"

using namespace mac;

namespace {

class DateFormatterTest : public test::MachineTest {
protected:
    std::shared_ptr<DateFormatter> formatter(const std::string& pattern, const std::string& zone = "Asia/Shanghai") {
        auto f = DateFormatter::make();
        f->setLocale(NSLocale::make("en_US_POSIX"));
        f->setDateFormat(pattern);
        f->setTimeZone(*TimeZone::make(zone));
        return f;
    }
};

// 2024-01-01 00:00:00 UTC.
const Date kNewYear2024 = Date::fromUnix(1704067200);

}  // namespace

TEST_F(DateFormatterTest, FormatsInItsZoneAndLocale) {
    EXPECT_EQ(formatter("yyyy-MM-dd HH:mm:ss")->string(kNewYear2024), "2024-01-01 08:00:00");
    EXPECT_EQ(formatter("yyyy-MM-dd HH:mm:ss", "Europe/Berlin")->string(kNewYear2024), "2024-01-01 01:00:00");
    EXPECT_EQ(formatter("EEEE, MMM d", "UTC")->string(kNewYear2024), "Monday, Jan 1");
    auto chinese = formatter("EEEE", "UTC");
    chinese->setLocale(NSLocale::make("zh_CN"));
    EXPECT_EQ(chinese->string(kNewYear2024), "星期一");
}

TEST_F(DateFormatterTest, NewFormattersFollowTheMachinesZone) {
    sim::RegionSettings::shared().setTimeZoneIdentifier("America/New_York");
    auto f = DateFormatter::make();
    f->setDateFormat("HH:mm");
    EXPECT_EQ(f->timeZone().identifier(), "America/New_York");
    EXPECT_EQ(f->string(kNewYear2024), "19:00");
}

TEST_F(DateFormatterTest, ParsesOnlyWholeTextsOfExistingDates) {
    struct Case {
        std::string pattern, text;
        std::optional<double> unix;
    };
    std::vector<Case> cases{
        {"yyyy-MM-dd HH:mm:ss", "2024-01-01 08:00:00", 1704067200},
        {"yyyy-MM-dd HH:mm:ss", "2024-02-29 08:00:00", 1709164800},
        {"yyyy-MM-dd", "2025-03-01", 1740758400},
        {"HH:mm", "08:30", 946686600},  // the fields the pattern lacks: 1 January 2000
        {"yyyy-MM-dd HH:mm:ss", "2024-01-01 08:00:00 ", std::nullopt},
        {"yyyy-MM-dd HH:mm:ss", "2024-01-01 08:00:00Z", std::nullopt},
        {"yyyy-MM-dd", "2024-01-01 08:00:00", std::nullopt},
        {"yyyy-MM-dd HH:mm:ss", "2024-01-01T08:00:00", std::nullopt},
        {"yyyy-MM-dd HH:mm:ss", "2023-02-29 08:00:00", std::nullopt},
        {"yyyy-MM-dd HH:mm:ss", "2024-02-30 08:00:00", std::nullopt},
        {"yyyy-MM-dd HH:mm:ss", "2024-04-31 08:00:00", std::nullopt},
        {"yyyy-MM-dd HH:mm:ss", "2024-13-01 08:00:00", std::nullopt},
        {"yyyy-MM-dd HH:mm:ss", "2024-01-01 24:00:00", std::nullopt},
        {"yyyy-MM-dd HH:mm:ss", "2024-01-01 08:60:00", std::nullopt},
        {"yyyy-MM-dd HH:mm:ss", "", std::nullopt},
        {"yyyy-MM-dd HH:mm:ss", "2024-01-01", std::nullopt},
        {"yyyy-MM-dd HH:mm:ss", "\xff\xfe", std::nullopt},
        {"yy-M-d H:m:s.SSS", "24-6-5 3:0:0.125", 1717527600.125},
        {"yyyyMMddHHmmssSSSSSSSSS", "20240605030000125000000", 1717527600.125},
        // Found by fuzzing: ICU's reading of a fractional second this long divided by zero.
        {"yy-M-d H:m:s.SSS", "24-6-5 3:0:0.12" + std::string(90, '0') + "3", std::nullopt},
        {"", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern + " / " + c.text);
        auto parsed = formatter(c.pattern)->date(c.text);
        ASSERT_EQ(parsed.has_value(), c.unix.has_value());
        if (parsed) {
            EXPECT_DOUBLE_EQ(parsed->timeIntervalSince1970(), *c.unix);
        }
    }
}

TEST_F(DateFormatterTest, MomentsOutsideTheCalendarsRangeFormatAsNothing) {
    auto f = formatter("yyyy");
    EXPECT_EQ(f->string(Date{std::numeric_limits<double>::quiet_NaN()}), "");
    EXPECT_EQ(f->string(Date{1e300}), "");
    EXPECT_EQ(f->string(Date{0}), "2001");
}

TEST_F(DateFormatterTest, ReadsTheWholeTextStrictlyInItsZone) {
    auto formatter = DateFormatter::make();
    formatter->setDateFormat("yyyy-MM-dd");
    formatter->setLocale(NSLocale::make("en_US_POSIX"));
    formatter->setTimeZone(TimeZone::make("Asia/Shanghai"));
    // Midnight in Shanghai is 16:00 UTC the day before.
    EXPECT_EQ(formatter->date("2026-12-15"), Date::fromUnix(1797292800.0 - 8 * 3600));
    for (const char* text : {"2026-02-30", "2026-13-01", "2026-12-15 10:00", "2026-12-15x", "15.12.2026", ""}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(formatter->date(text));
    }
    formatter->setTimeZone(std::nullopt);  // the machine's zone, UTC on a fresh machine
    EXPECT_EQ(formatter->date("2026-12-15"), Date::fromUnix(1797292800.0));
    EXPECT_FALSE(TimeZone::make("Mars/Olympus_Mons"));
}

TEST_F(DateFormatterTest, TheCurrentLocaleFollowsTheUsersRegionSetting) {
    EXPECT_EQ(NSLocale::currentLocale()->localeIdentifier(), "en_US");
    NSUserDefaults::standardUserDefaults()->setObject("zh_CN", "AppleLocale");
    EXPECT_EQ(NSLocale::currentLocale()->regionCode(), "CN");
    EXPECT_FALSE(NSLocale::make("en")->regionCode());
}
